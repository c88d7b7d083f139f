// The option page base is declared in its header; this file gives the
// header a source of the same name so that its meta-object code (the
// changed() signal) is generated and linked into sv_host.
#include "host/OptionPage.h"
