#pragma once
// The modeless search dialogs: Find / Replace (one class, two modes) and
// Find in File. Each copies its controls into the shared FindOptions before
// every action and when it closes, loads its histories when it opens and
// writes them back when it closes.
#include <QDialog>
#include <functional>

#include "search/SearchHistory.h"

class FrameHost;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QMenu;

namespace search {

class SearchModule;

class CFindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    CFindReplaceDialog(FrameHost& host, SearchModule& module, bool replaceMode, QWidget* parent);
    ~CFindReplaceDialog() override;

    bool IsReplaceMode() const { return replaceMode; }
    // Copies the controls into FindOptions: clears the selected-match bit,
    // sets wrap, the check-box and radio bits and the texts.
    void CopyControls();

    // Actions of the buttons (also called by tests).
    void OnFind();
    void OnFindAll(bool allDocuments);
    void OnMark(bool bookmark);
    void OnReplace();
    void OnReplaceAll();
    // The regular-expression insertion menus: find menu ids 60-70, replace
    // menu ids 50-58.
    void InsertRegexItem(int id);
    QMenu* FindRegexMenu() const { return findMenu; }
    QMenu* ReplaceRegexMenu() const { return replaceMenu; }

    QComboBox* findCombo = nullptr;
    QComboBox* replaceCombo = nullptr;
    QToolButton* findRegexButton = nullptr;
    QToolButton* replaceRegexButton = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* matchWhole = nullptr;
    QCheckBox* searchUp = nullptr;
    QCheckBox* regularExpression = nullptr;
    QCheckBox* allowEscapes = nullptr;
    QRadioButton* window1 = nullptr;
    QRadioButton* window2 = nullptr;
    QRadioButton* rangeCurrent = nullptr;
    QRadioButton* rangeSelection = nullptr;
    QRadioButton* rangeAllOpen = nullptr;
    QPushButton* findButton = nullptr;
    QPushButton* findAllCurrentButton = nullptr;
    QPushButton* findAllOpenButton = nullptr;
    QPushButton* bookmarkButton = nullptr;
    QPushButton* markButton = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* replaceAllButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void UpdateRegexButtons();
    void CloseAfterFindIfWanted();
    void Finish();

    FrameHost& host;
    SearchModule& module;
    bool replaceMode;
    bool finished = false;
    SearchHistory findHistory{QStringLiteral("Find")};
    SearchHistory replaceHistory{QStringLiteral("Replace")};
    QMenu* findMenu = nullptr;
    QMenu* replaceMenu = nullptr;
};

class CFindInFileDialog : public QDialog {
    Q_OBJECT
public:
    CFindInFileDialog(FrameHost& host, SearchModule& module, QWidget* parent);
    ~CFindInFileDialog() override;

    // Copies the four flags, the find text, the filter and the folder into FindOptions.
    void CopyControls();
    // Find: copy, add the histories, close, start the search.
    void OnFind();
    // "...": the folder chooser.
    void OnBrowse();

    // Replaces the folder chooser (tests): receives the start folder,
    // returns the chosen one or an empty text for Cancel.
    static std::function<QString(const QString& start)> chooseFolderHook;

    QComboBox* findCombo = nullptr;
    QToolButton* regexButton = nullptr;
    QComboBox* typeCombo = nullptr;
    QComboBox* folderCombo = nullptr;
    QPushButton* browseButton = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* matchWhole = nullptr;
    QCheckBox* includeSubfolders = nullptr;
    QCheckBox* regularExpression = nullptr;
    QSpinBox* sizeLimit = nullptr;   // KiB; larger files are skipped
    QMenu* findMenu = nullptr;
    QRadioButton* window1 = nullptr;
    QRadioButton* window2 = nullptr;
    QPushButton* findButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Finish();

    FrameHost& host;
    SearchModule& module;
    bool finished = false;
    SearchHistory findHistory{QStringLiteral("Find")};
    SearchHistory typeHistory{QStringLiteral("FindType")};
    SearchHistory whereHistory{QStringLiteral("FindWhere")};
};

} // namespace search
