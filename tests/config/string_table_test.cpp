// The built-in string table: texts users read are spelt correctly, and
// addresses that must not change with the interface language are outside it.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "config/StringTable.h"

TEST(StringTable, TextsUsersReadAreSpeltCorrectly)
{
    struct Case { int id; const char* text; } cases[] = {
        {str::SaveModText, "Do you want to save changes to these modified items?"},
        {str::SaveModDescription, "Description"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuiltInUiString(c.id), QString::fromUtf8(c.text)) << c.id;

    // No text of the table ends a sentence twice or keeps a known slip.
    const QRegularExpression slips(QStringLiteral("\\?\\?|\\.\\.\\.\\.|Descritpion|Clipborad|  "));
    for (int id = 0; id < 70000; ++id) {
        const QString text = BuiltInUiString(id);
        EXPECT_FALSE(slips.match(text).hasMatch()) << id << ": " << text.toStdString();
    }
}

TEST(StringTable, DonationAddressIsNotANumberedText)
{
    // Number 1054 belongs to a tools message; a translation replacing every
    // numbered text leaves the address alone.
    EXPECT_FALSE(BuiltInUiString(1054).contains(QLatin1String("://")));
    SetUiStringTranslator([](int, const QString&) { return QStringLiteral("translated"); });
    EXPECT_EQ(DonationAddress(), QStringLiteral("https://scrivlet.org/donate"));
    EXPECT_EQ(LoadUiString(str::HomePageAddress), QStringLiteral("translated"));
    SetUiStringTranslator(nullptr);
}
