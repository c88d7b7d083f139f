// The Favorite page of the options dialog, which the File pane module adds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "filepane/FavPage.h"
#include "filepane/Favorites.h"

namespace {

TEST(FavPage, EditsTheListInOrder)
{
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    ScopedSettings installed(settings);
    favorites::Write({"/a", "/b", "/c"});
    // The page is created without a parent, so this stack object is its only owner.
    CFavPage owned(nullptr);
    CFavPage* page = &owned;
    EXPECT_EQ(page->Title(), "Favorite");
    EXPECT_EQ(page->PageCommand(), cmd::OptionsFavorites);
    page->Load();
    EXPECT_EQ(page->list->currentRow(), 0);
    EXPECT_EQ(page->path->text(), "/a");
    EXPECT_FALSE(page->up->isEnabled());
    page->list->setCurrentRow(2);
    EXPECT_FALSE(page->down->isEnabled());
    // Row 2 (/c) moves up one place, to row 1.
    page->up->click();                       // /a /c /b
    // Add appends a placeholder entry after the last row and selects it.
    page->add->click();                      // ... <New Favorite Path>
    EXPECT_EQ(page->list->currentRow(), 3);
    page->path->setText("/d");
    // setText does not emit textEdited, so the signal is sent by hand for the page to copy the
    // text into the selected entry.
    emit page->path->textEdited("/d");
    page->list->setCurrentRow(0);
    // Removing row 0 leaves the selection on the row that is now first.
    page->remove->click();                   // /c /b /d
    EXPECT_EQ(page->list->currentRow(), 0);
    ASSERT_TRUE(page->Apply(nullptr));
    EXPECT_EQ(favorites::Read(), QStringList({"/c", "/b", "/d"}));
    page->list->clear();
    // With no rows and no selection the path field must be disabled; Apply then stores an empty
    // list.
    page->UpdateButtons();
    EXPECT_FALSE(page->path->isEnabled());
    ASSERT_TRUE(page->Apply(nullptr));
    EXPECT_TRUE(favorites::Read().isEmpty());
}

} // namespace
