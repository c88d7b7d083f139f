// The document events are all signals; this file gives the header a
// source of the same name so that its meta-object code is generated and
// linked into sv_host.
#include "host/DocumentEvents.h"
