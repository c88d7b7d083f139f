/*
 * Keeps the one symbol source in use in a file-level pointer; null means none.
 */
#include "host/SymbolSource.h"

namespace {
SymbolSource* g_source = nullptr;
}

void SetSymbolSource(SymbolSource* source) { g_source = source; }
SymbolSource* CurrentSymbolSource() { return g_source; }
