// Files that are one single line (no line end), in a shown text view and in
// the hex view the editor offers for them: the load, the time until the
// first paint is done (the text component lays out the whole line to draw
// any part of it), a second paint as a caret blink makes it (the layout is
// then cached: the window is idle again) and the move to the end of the
// line. LL_SIZES=1,10,50 picks the sizes in MB (default 1,10,50); the text
// view is measured up to LL_TEXT_MB (default 10: at several seconds per
// megabyte a 50 MB line holds the window for minutes, which is why the
// editor offers the hex view for lines of a megabyte or more,
// MainFrame::OpenFile). The hex view reads only the rows it shows.
//
// Measured with LL_SIZES=10,50 LL_TEXT_MB=50 on a busy 2-core machine: a
// 10 MB line took 13.6 s to the first paint and 0.3 s for every later paint
// (each caret blink); a 50 MB line 182 s and 3.5 s, so the window would
// never be idle. The component lays out the whole line for any part of it
// and keeps no layout of part of a line. Its cache settings do not help
// (LL_LAYOUTCACHE and LL_POSITIONCACHE set SCI_SETLAYOUTCACHE and
// SCI_SETPOSITIONCACHE for a run; 10 MB with a position cache of 4096:
// caching the page or the document still took 0.6 s per paint, no cache
// more than two minutes to the first paint): such files stay with the hex
// view.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "editor/HexView.h"
#include "editor/TextView.h"

namespace {

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

QList<int> Sizes(const char* name, QList<int> fallback)
{
    if (!qEnvironmentVariableIsSet(name))
        return fallback;
    QList<int> out;
    for (const QString& v : qEnvironmentVariable(name).split(','))
        out << v.toInt();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const int textLimit = qEnvironmentVariableIsSet("LL_TEXT_MB") ? qEnvironmentVariableIntValue("LL_TEXT_MB") : 10;
    std::printf("%-7s %-10s %10s %12s %12s %12s\n", "line", "view", "open (ms)", "paint (ms)", "idle (ms)",
                "to end (ms)");
    for (int mb : Sizes("LL_SIZES", {1, 10, 50})) {
        const QString path = dir.filePath(QStringLiteral("line-%1.txt").arg(mb));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            QByteArray chunk;
            for (int i = 0; i < (1 << 20); ++i)
                chunk.append(char(i % 61 == 60 ? ' ' : 'a' + i % 26));
            for (int i = 0; i < mb; ++i)
                f.write(chunk);
        }
        const QByteArray label = QStringLiteral("%1 MB").arg(mb).toLatin1();
        {
            CHexView hex;
            hex.resize(900, 600);
            hex.show();
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            if (!hex.Open(path))
                return 2;
            const double open = Ms(t);
            hex.viewport()->repaint();
            QApplication::processEvents();
            const double paint = Ms(t);
            QElapsedTimer idle;
            idle.start();
            hex.viewport()->repaint();
            const double again = Ms(idle);
            std::printf("%-7s %-10s %10.1f %12.1f %12.1f %12s\n", label.constData(), "hex", open, paint, again, "-");
            std::fflush(stdout);
        }
        if (mb > textLimit) {
            std::printf("%-7s %-10s %10s %12s (not measured above LL_TEXT_MB=%d)\n", label.constData(), "text", "-",
                        "-", textLimit);
            continue;
        }
        CTextView view;
        view.resize(900, 600);
        view.show();
        QApplication::processEvents();
        if (qEnvironmentVariableIsSet("LL_LAYOUTCACHE"))
            view.Send(QsciScintillaBase::SCI_SETLAYOUTCACHE, qEnvironmentVariableIntValue("LL_LAYOUTCACHE"));
        if (qEnvironmentVariableIsSet("LL_POSITIONCACHE"))
            view.Send(QsciScintillaBase::SCI_SETPOSITIONCACHE, qEnvironmentVariableIntValue("LL_POSITIONCACHE"));
        QElapsedTimer t;
        t.start();
        if (!view.OpenDocument(path, -1))
            return 2;
        const double open = Ms(t);
        view.viewport()->repaint();
        QApplication::processEvents();
        const double paint = Ms(t);
        QElapsedTimer idle;
        idle.start();
        view.viewport()->repaint();   // what a caret blink costs
        const double again = Ms(idle);
        QElapsedTimer e;
        e.start();
        view.Send(QsciScintillaBase::SCI_DOCUMENTEND);
        view.viewport()->repaint();
        QApplication::processEvents();
        const double end = Ms(e);
        std::printf("%-7s %-10s %10.1f %12.1f %12.1f %12.1f\n", label.constData(), "text", open, paint, again, end);
        std::fflush(stdout);
    }
    return 0;
}
