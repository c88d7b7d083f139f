#include <QDir>
#include <QFile>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "config/AppSettings.h"
#include "config/SettingKeys.h"
#include "filepane/FolderModel.h"
#include "filepane/PaneIconProvider.h"

namespace {

class FolderModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString Make(const QString& rel, const QByteArray& data = QByteArray())
    {
        const QString path = tmp.path() + "/" + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    QStringList Names(const filepane::FolderModel& m) const
    {
        QStringList names;
        for (int r = 0; r < m.rowCount(); ++r)
            names.append(m.index(r, 0).data().toString());
        return names;
    }
    QTemporaryDir tmp;
    filepane::PaneIconProvider icons;
};

} // namespace

// A large folder: the first rows read are shown at once, sorted among
// themselves; the rest goes in around them in batches, the rows in the
// view's order (folders first, then names without regard to case) after
// every step, and the final listing is the one a single sort gives, with
// sizes and dates filled in.
TEST_F(FolderModelTest, FillsInSortedBatches)
{
    for (int i = 0; i < 1200; ++i)
        Make(QStringLiteral("big/%1file%2.txt").arg(i % 2 ? "B" : "a").arg(i, 4, 10, QChar('0')), "xy");
    QDir().mkpath(tmp.path() + "/big/zeta");
    QDir().mkpath(tmp.path() + "/big/Alpha");
    auto inOrder = [this](const filepane::FolderModel& m) {
        for (int r = 1; r < m.rowCount(); ++r) {
            const filepane::FolderEntry& a = m.Entry(r - 1);
            const filepane::FolderEntry& b = m.Entry(r);
            if (a.folder != b.folder ? b.folder : a.name.compare(b.name, Qt::CaseInsensitive) > 0)
                return false;
        }
        return true;
    };
    filepane::FolderModel m(&icons);
    m.firstBatch = 50;
    m.batchSize = 100;
    int largest = 0;
    int firstReset = -1;
    int outOfOrder = 0;
    int insertedAbove = 0;
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        largest = std::max(largest, last - first + 1);
        if (last + 1 < m.rowCount())
            ++insertedAbove;   // rows went in above rows already shown
        if (!inOrder(m))
            ++outOfOrder;
    });
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] {
        if (m.rowCount() > 0 && firstReset < 0) {
            firstReset = m.rowCount();
            if (!inOrder(m))
                ++outOfOrder;
        }
    });
    QSignalSpy loaded(&m, &filepane::FolderModel::folderLoaded);
    m.SetFolder(tmp.path() + "/big", false);
    m.WaitLoaded();
    ASSERT_EQ(loaded.size(), 1);
    ASSERT_EQ(m.rowCount(), 1202);
    EXPECT_EQ(firstReset, 50);
    EXPECT_LE(largest, 100);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_GT(insertedAbove, 0);
    QStringList names = Names(m);
    EXPECT_EQ(names.mid(0, 2), (QStringList{"Alpha", "zeta"}));
    QStringList files = names.mid(2);
    QStringList sorted = files;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(files, sorted);

    // The same folder read and sorted in one piece.
    filepane::FolderModel whole(&icons);
    whole.firstBatch = 5000;
    whole.SetFolder(tmp.path() + "/big", false);
    whole.WaitLoaded();
    EXPECT_EQ(names, Names(whole));

    for (int r = 2; r < m.rowCount(); ++r) {
        ASSERT_EQ(m.Entry(r).size, 2) << r;
        ASSERT_NE(m.Entry(r).modified, 0) << r;
    }
    EXPECT_FALSE(m.index(1201, filepane::FolderModel::ModifiedColumn).data().toString().isEmpty());
}

// Changes on disk reach the rows without a reset: rows come and go, and
// the selected row (a persistent index) stays on its item.
TEST_F(FolderModelTest, ChangesOnDiskAreMerged)
{
    Make("w/b.txt");
    Make("w/d.txt");
    Make("w/f.txt");
    filepane::FolderModel m(&icons);
    m.SetFolder(tmp.path() + "/w", true);
    m.WaitLoaded();
    ASSERT_EQ(Names(m), (QStringList{"b.txt", "d.txt", "f.txt"}));
    QPersistentModelIndex selected(m.index(1, 0));
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    Make("w/a.txt");
    Make("w/e.txt");
    QFile::remove(tmp.path() + "/w/f.txt");
    QTRY_COMPARE_WITH_TIMEOUT(Names(m), (QStringList{"a.txt", "b.txt", "d.txt", "e.txt"}), 5000);
    EXPECT_EQ(reset.size(), 0);
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.data().toString(), "d.txt");
}

// Sorting by another column and filtering keep the selected row on its
// item; folders always pass the filter, hidden items only when asked for.
TEST_F(FolderModelTest, SortAndFilter)
{
    Make("s/small.c", "1");
    Make("s/large.h", "1234567");
    Make("s/middle.c", "123");
    Make("s/.hidden.c", "12");
    QDir().mkpath(tmp.path() + "/s/sub.txt");
    filepane::FolderModel m(&icons);
    m.SetFolder(tmp.path() + "/s", false);
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"sub.txt", "large.h", "middle.c", "small.c"}));
    QPersistentModelIndex selected(m.index(3, 0));
    m.sort(filepane::FolderModel::SizeColumn, Qt::DescendingOrder);
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"sub.txt", "large.h", "middle.c", "small.c"}));
    m.sort(filepane::FolderModel::SizeColumn, Qt::AscendingOrder);
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"sub.txt", "small.c", "middle.c", "large.h"}));
    EXPECT_EQ(selected.data().toString(), "small.c");
    m.SetFilter("*.c", true);
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"sub.txt", "small.c", ".hidden.c", "middle.c"}));
    m.SetFilter("*.c", false);
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"sub.txt", "small.c", "middle.c"}));
    EXPECT_EQ(selected.data().toString(), "small.c");
    QSignalSpy unreadable(&m, &filepane::FolderModel::folderUnreadable);
    m.SetFolder(tmp.path() + "/missing", false);
    m.WaitLoaded();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(unreadable.size(), 1);
}

// Inside a work tree the listing leaves out what .gitignore names, while the
// option is on; outside one a .gitignore changes nothing.
TEST_F(FolderModelTest, GitIgnoredEntriesAreNotListed)
{
    QTemporaryDir settingsDir;   // a settings file: what Set writes, Get reads back
    AppSettings settings(settingsDir.path());
    ScopedSettings scoped{settings};
    QDir().mkpath(tmp.path() + "/repo/.git");
    Make("repo/.gitignore", "*.o\nbuild/\n!keep.o\n");
    Make("repo/a.c");
    Make("repo/a.o");
    Make("repo/keep.o");
    Make("repo/build/x");
    Make("plain/.gitignore", "*.o\n");
    Make("plain/b.o");
    filepane::FolderModel m(&icons);
    m.SetFolder(tmp.path() + "/repo", false);
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"a.c", "keep.o"}));

    settings.Set(setting::HonourGitIgnore, 0);   // applied: read again at once
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"build", "a.c", "a.o", "keep.o"}));

    settings.Set(setting::HonourGitIgnore, 1);
    m.SetFolder(tmp.path() + "/plain", false);
    m.WaitLoaded();
    EXPECT_EQ(Names(m), (QStringList{"b.o"}));
}
