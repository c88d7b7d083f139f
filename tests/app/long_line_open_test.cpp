// Issue 11, item 6: a file that is one line of megabytes would freeze the
// window in the text component's layout of that line; opening it offers
// the hex view first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "host/AppDialogs.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "config/AppSettings.h"

namespace {

QString WriteOneLine(const QTemporaryDir& dir, const QString& name, qint64 bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray chunk(1 << 20, 'a');
    for (qint64 left = bytes; left > 0; left -= chunk.size())
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    return path;
}

} // namespace

TEST(LongLineOpen, OneHugeLineOffersTheHexView)
{
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    g_settings = &settings;
    std::vector<QString> asked;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    ui::messageHook = [&](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
        asked.push_back(text);
        return answer;
    };
    auto* frame = new CMainFrame();
    frame->show();

    // Yes: the hex view, at once.
    const QString huge = WriteOneLine(dir, "huge.txt", 12 << 20);
    QElapsedTimer t;
    t.start();
    CChildFrame* child = frame->OpenFile(huge);
    QApplication::processEvents();
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->IsHex());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains("hex view"));
    EXPECT_LT(t.elapsed(), 5000);

    // No: the text view, as asked.
    answer = QMessageBox::No;
    const QString other = WriteOneLine(dir, "other.txt", 5 << 20);
    CChildFrame* text = frame->OpenFile(other);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->IsHex());
    EXPECT_EQ(asked.size(), 2u);

    // Ordinary files (many short lines, or one short line) ask nothing.
    QFile lines(dir.filePath("lines.txt"));
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    for (int i = 0; i < 200000; ++i)
        lines.write("a line of an ordinary text file\n");
    lines.close();
    CChildFrame* plain = frame->OpenFile(lines.fileName());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->IsHex());
    EXPECT_EQ(asked.size(), 2u);

    ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::No;
    };
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
    frame->close();
    delete frame;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::messageHook = nullptr;
    ui::saveModifiedHook = nullptr;
    g_settings = nullptr;
}
