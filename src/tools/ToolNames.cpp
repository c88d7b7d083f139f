/*
 * Maps shipped English tool names to the interface language for display and keeps the English name
 * when the shown text is unchanged.
 */
#include "tools/ToolNames.h"

#include "config/StringTable.h"

QString ShownToolName(const QString& stored)
{
    static const struct { int id; const char* name; } kShipped[] = {
        {2411, "Build with make"}, {2412, "Compile C++ file"}, {2413, "Compile C file"},
        {2414, "Run Python script"}, {2415, "Run shell script"}, {2416, "Git status"},
        {2417, "Open containing folder"},
    };
    for (const auto& s : kShipped)
        if (stored == QLatin1String(s.name))
            return TranslatedUiString(s.id, s.name);
    return stored;
}

QString StoredToolName(const QString& shown, const QString& stored)
{
    // While the field still reads the translation, the English name stays stored; any edit stores
    // the typed text.
    return shown == ShownToolName(stored) ? stored : shown;
}
