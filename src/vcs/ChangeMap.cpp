/*
 * Turns line differences into what the change margin and its commands use. ComparedText and
 * ComparedBase put the document and the version into the byte form they are compared in, and
 * BaseText gives the version as the component would hold it. MarksFor turns hunks into per-line
 * marks, HunkAt finds a line's hunk through HunkLine, and LinesOf cuts a hunk's old lines out of
 * the version. Hunk starts are 1-based; the lines returned are 0-based.
 */
#include "vcs/ChangeMap.h"

#include "editor/FileText.h"

namespace vcs {

QByteArray ComparedText(const QByteArray& utf8, TextEncoding encoding)
{
    // UTF-8 and both UTF-16 forms are compared as the UTF-8 itself; any other encoding is compared
    // as the encoder's full output, preamble and tail included.
    if (encoding == EncodingUtf8 || encoding == EncodingUtf16BE || encoding == EncodingUtf16LE)
        return utf8;
    filetext::FileTextEncoder encoder(encoding);
    QByteArray out;
    out.reserve(utf8.size() + 3);
    const filetext::Bytes pre = encoder.Preamble();
    out.append(pre.data, int(pre.size));
    const filetext::Bytes body = encoder.Encode(utf8.constData(), size_t(utf8.size()));
    out.append(body.data, int(body.size));
    const filetext::Bytes tail = encoder.Finish();
    out.append(tail.data, int(tail.size));
    return out;
}

QByteArray BaseText(const QByteArray& bytes, TextEncoding encoding)
{
    filetext::FileTextDecoder decoder(encoding == EncodingAnsi);
    QByteArray out;
    out.reserve(bytes.size());
    const filetext::Bytes body = decoder.Decode(bytes.constData(), size_t(bytes.size()));
    out.append(body.data, int(body.size));
    const filetext::Bytes tail = decoder.Finish();
    out.append(tail.data, int(tail.size));
    return out;
}

QByteArray ComparedBase(const QByteArray& bytes, TextEncoding encoding)
{
    // Only UTF-16 versions are decoded, matching ComparedText, which keeps UTF-8 for them.
    if (encoding == EncodingUtf16BE || encoding == EncodingUtf16LE)
        return BaseText(bytes, encoding);
    return bytes;
}

std::vector<LineMark> MarksFor(const std::vector<Hunk>& hunks, int lineCount)
{
    std::vector<LineMark> marks;
    for (const Hunk& h : hunks) {
        if (h.newLines == 0) {
            const int line = HunkLine(h);
            if (line < lineCount && (marks.empty() || marks.back().line < line))
                marks.push_back({line, LineChange::Deleted});
            continue;
        }
        const LineChange change = h.oldLines == 0 ? LineChange::Added : LineChange::Modified;
        const int first = h.newStart - 1;
        const int end = std::min(first + h.newLines, lineCount);
        for (int line = first; line < end; ++line) {
            // A deletion right before an addition shares its line: the
            // line's own change wins.
            if (!marks.empty() && marks.back().line == line)
                marks.back().change = change;
            else
                marks.push_back({line, change});
        }
    }
    return marks;
}

int HunkLine(const Hunk& hunk)
{
    if (hunk.newLines == 0)
        return hunk.newStart > 0 ? hunk.newStart - 1 : 0;
    return hunk.newStart - 1;
}

int HunkAt(const std::vector<Hunk>& hunks, int line)
{
    // Hunks are in line order: find the last one starting at or before the line.
    int lo = 0, hi = int(hunks.size());
    // Binary search: lo ends as the number of hunks whose HunkLine is at or before the line.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (HunkLine(hunks[mid]) <= line)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int i = lo - 1; i >= 0 && i >= lo - 2; --i) {
        const Hunk& h = hunks[i];
        const int first = HunkLine(h);
        const int last = h.newLines == 0 ? first : first + h.newLines - 1;
        if (line >= first && line <= last)
            return i;
    }
    return -1;
}

QByteArray LinesOf(const QByteArray& text, int first, int count)
{
    if (count <= 0)
        return QByteArray();
    int start = 0;
    for (int line = 0; line < first; ++line) {
        const int nl = text.indexOf('\n', start);
        // Fewer than `first` line ends: nothing.
        if (nl < 0)
            return QByteArray();
        start = nl + 1;
    }
    int end = start;
    // A last line without a line end runs to the end of the text.
    for (int line = 0; line < count && end < text.size(); ++line) {
        const int nl = text.indexOf('\n', end);
        end = nl < 0 ? text.size() : nl + 1;
    }
    return text.mid(start, end - start);
}

} // namespace vcs
