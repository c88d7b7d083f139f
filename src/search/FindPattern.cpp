/*
 * Turns the find and replace texts into the byte strings the editing component searches for, and
 * the option bits into its search flags. ComponentBytes chooses UTF-8 or the ANSI code page by the
 * component's code page, and ComponentText converts back the same way. PreparePattern encodes
 * first and then expands escapes: the full set for plain text, or only the \0dd octal form for
 * regular expressions, so that every other backslash reaches the expression engine. ComponentFlags
 * maps the three matching bits.
 */
#include "search/FindPattern.h"

#include <Qsci/qsciscintillabase.h>

#include "config/AppSettings.h"
#include "platform/CodePage.h"

namespace search {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// A return of -1 for a non-hex character is what ends the \x digit loop below.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray ExpandEscapes(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    const int n = in.size();
    for (int i = 0; i < n; ++i) {
        const char c = in[i];
        if (c != '\\' || i + 1 >= n) {
            out.append(c);   // also a backslash at the very end
            continue;
        }
        // i now points at the escape character, so the loop's ++i continues after the whole
        // escape.
        const char e = in[++i];
        switch (e) {
        case 'a': out.append('\a'); break;
        case 'b': out.append('\b'); break;
        case 'f': out.append('\f'); break;
        case 'n': out.append('\n'); break;
        case 'r': out.append('\r'); break;
        case 't': out.append('\t'); break;
        case 'v': out.append('\v'); break;
        case 'x': {
            int value = 0;
            // Reads at most two hex digits: "\x41B" gives byte 0x41 and then 'B', while "\xg"
            // gives a zero byte and then 'g'.
            for (int k = 0; k < 2 && i + 1 < n && HexValue(in[i + 1]) >= 0; ++k)
                value = value * 16 + HexValue(in[++i]);
            out.append(char(value));
            break;
        }
        default:
            if (IsOctal(e)) {
                int value = e - '0';
                // A second octal digit, and a third only after a second.
                for (int k = 0; k < 2 && i + 1 < n && IsOctal(in[i + 1]); ++k)
                    value = value * 8 + (in[++i] - '0');
                // Three octal digits can exceed a byte, so the value is masked: "\101" gives 65,
                // and "\777" (511) gives 255.
                out.append(char(value & 0xFF));
            } else {
                out.append(e);
            }
        }
    }
    return out;
}

QByteArray ExpandOctalEscapes(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    const int n = in.size();
    for (int i = 0; i < n; ++i) {
        // All four bytes "\0dd" must be present: "\012" becomes byte 10, while "\12", or "\0"
        // followed by a single octal digit, is copied unchanged.
        if (in[i] == '\\' && i + 3 < n && in[i + 1] == '0' && IsOctal(in[i + 2]) && IsOctal(in[i + 3])) {
            out.append(char((in[i + 2] - '0') * 8 + (in[i + 3] - '0')));
            i += 3;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

QByteArray ComponentBytes(const QString& text, int componentCodePage)
{
    if (componentCodePage == 65001)
        return text.toUtf8();
    return cp::QStringToAnsi(text);
}

QString ComponentText(const QByteArray& bytes, int componentCodePage)
{
    if (componentCodePage == 65001)
        return QString::fromUtf8(bytes);
    return cp::AnsiToQString(bytes);
}

QByteArray PreparePattern(const QString& text, uint32_t flags, int componentCodePage)
{
    QByteArray bytes = ComponentBytes(text, componentCodePage);
    if (flags & findflag::AllowEscapes)
        bytes = (flags & findflag::RegularExpression) ? ExpandOctalEscapes(bytes) : ExpandEscapes(bytes);
    return bytes;
}

int ComponentFlags(uint32_t flags)
{
    int result = 0;
    if (flags & findflag::WholeWord)
        result |= QsciScintillaBase::SCFIND_WHOLEWORD;
    if (flags & findflag::MatchCase)
        result |= QsciScintillaBase::SCFIND_MATCHCASE;
    if (flags & findflag::RegularExpression)
        result |= QsciScintillaBase::SCFIND_REGEXP;
    return result;
}

} // namespace search
