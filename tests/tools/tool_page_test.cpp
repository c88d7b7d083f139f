// The Tool page of the options dialog, which the tools module adds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include "tools/ToolPage.h"

namespace {

TEST(ToolPage, EditsTheWorkingListAndWritesItWhole)
{
    QVector<ToolRecord> stored(2);
    stored[0].name = "make";
    stored[0].command = "make -j2 'a?b'";
    stored[0].flags = tool::RunInCommandWindow;
    stored[1].name = "grep";
    stored[1].flags = tool::RequireOpenFile | tool::ReloadAfterRun;
    QVector<ToolRecord> written;
    CToolPage page([&] { return stored; }, [&](const QVector<ToolRecord>& t) { written = t; return true; }, nullptr);
    page.Load();
    EXPECT_EQ(page.command->text(), "make -j2 'a?b'") << "a question mark is part of the command";
    EXPECT_TRUE(page.flag[2]->isEnabled());
    EXPECT_FALSE(page.filters->isEnabled()) << "filters need an open file";
    page.flag[0]->setChecked(false);
    EXPECT_FALSE(page.flag[2]->isEnabled());
    page.list->setCurrentRow(1);
    EXPECT_TRUE(page.flag[4]->isChecked());
    EXPECT_TRUE(page.filters->isEnabled());
    page.filters->setText("*.c;*.h");
    page.up->click();                        // grep, make
    page.add->click();                       // grep, make, <New Tool>
    EXPECT_EQ(page.name->text(), "<New Tool>");
    page.name->setText("lint");
    emit page.name->textEdited("lint");
    EXPECT_EQ(page.list->item(2)->text(), "lint");
    ASSERT_TRUE(page.Apply(nullptr));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0].name, "grep");
    EXPECT_EQ(written[0].filters, "*.c;*.h");
    EXPECT_EQ(written[1].flags, 0) << "the first tool's box was cleared";
    EXPECT_EQ(written[2].name, "lint");
    EXPECT_EQ(written[2].dir, "$(FILE_PATH)");
    EXPECT_EQ(written[2].flags, tool::RunInCommandWindow | tool::ExpandCommandWindow);
    page.list->setCurrentRow(0);
    page.remove->click();
    EXPECT_EQ(page.list->count(), 2);
    EXPECT_EQ(page.name->text(), "make");
    ASSERT_TRUE(page.Apply(nullptr));
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].name, "make");
}

} // namespace
