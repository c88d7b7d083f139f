// libFuzzer target for the PDF writer's font handling: any bytes, stored as
// the only font file fontconfig sees, are checked, opened, asked for glyphs,
// subset and written as font objects without crashing; every object the
// writer gets is complete. Seeds: a real TrueType font (scripts/fuzz-config.sh
// copies one in), which the fuzzer cuts and flips. Not part of the test suite.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "export/PdfFonts.h"

// The one helper of ExportCommon.cpp the font code uses, without the rest
// of the writers (and their Scintilla and settings dependencies).
namespace exportdetail {
std::string Fmt(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, size_t(std::min(n, int(sizeof buffer) - 1)));
}
} // namespace exportdetail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString folder = dir.path() + "/fonts";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        QFile file(folder + "/f.ttf");
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    exportdetail::SetPdfFontFoldersForTesting({folder});
    {
        exportdetail::PdfFontSet fonts("Helvetica");
        if (fonts.Usable()) {
            for (uint32_t cp : {uint32_t('a'), uint32_t(' '), 0xE9u, 0x416u, 0x4E2Du, 0x1F600u, 0x1u, 0x200Eu, 0x10FFFDu})
                for (int style = 0; style < 4; ++style)
                    fonts.Glyph(cp, style);
            int next = 1;
            for (int i = 0; i < fonts.Resources(); ++i) {
                bool ok = false;
                fonts.WriteResource(i, [&](const std::string& content) {
                    if (content.size() < 3 || content.compare(content.size() - 1, 1, "\n") != 0)
                        __builtin_trap();
                    return next++;
                }, ok);
            }
        }
    }
    exportdetail::ResetPdfFontFolders();
    return 0;
}
