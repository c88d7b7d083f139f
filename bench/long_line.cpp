// Opening files that are one single line (1, 10 and 50 MB, no line end)
// in a shown text view: the load itself, the time until the first paint is
// done (the component lays out the whole line to draw any of it), and the
// time to put the caret at the end of the line. Prints one row per size;
// LL_SIZES=1,10 picks the sizes in MB. The frame offers the hex view for
// files with a line over 4 MB (MainFrame::OpenFile) because of the paint.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "editor/TextView.h"

namespace {

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%-8s %12s %12s %12s\n", "size", "open (ms)", "paint (ms)", "to end (ms)");
    QList<int> sizes{1, 10, 50};
    if (qEnvironmentVariableIsSet("LL_SIZES")) {
        sizes.clear();
        for (const QString& v : qEnvironmentVariable("LL_SIZES").split(','))
            sizes << v.toInt();
    }
    for (int mb : sizes) {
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
        CTextView view;
        view.resize(900, 600);
        view.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        if (!view.OpenDocument(path, -1))
            return 2;
        const double open = Ms(t);
        view.viewport()->repaint();
        QApplication::processEvents();
        const double paint = Ms(t);
        QElapsedTimer e;
        e.start();
        view.Send(QsciScintillaBase::SCI_DOCUMENTEND);
        view.viewport()->repaint();
        QApplication::processEvents();
        const double end = Ms(e);
        std::printf("%-8s %12.1f %12.1f %12.1f\n", QStringLiteral("%1 MB").arg(mb).toLatin1().constData(), open,
                    paint, end);
        std::fflush(stdout);
    }
    return 0;
}
