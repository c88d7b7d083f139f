#pragma once
// The search feature: Find / Replace / Find in Files dialogs, the find
// commands of the Search menu, and the two find-result panes.
//
// Commands it owns: SearchFind, SearchReplace, SearchFindNext,
// SearchFindPrev, SearchFindNextWord, SearchFindPrevWord, SearchFindInFiles,
// AddMark, ClearAllMarks. SearchFind, SearchReplace and SearchFindInFiles are
// disabled while one of the search dialogs is open.
#include <QObject>
#include <QPointer>

class FrameHost;
class LazyPane;
class DocumentWindow;

namespace search {

class CFindView;
class CFindReplaceDialog;
class CFindInFileDialog;
class FileSearchRunner;

class SearchModule : public QObject {
    Q_OBJECT
public:
    SearchModule(FrameHost& host, QObject* parent);
    ~SearchModule() override;

    // paneNumber 1 or 2. A result pane is made when it is first shown or
    // first asked for here.
    CFindView* Pane(int paneNumber) const;
    FileSearchRunner* Runner(int paneNumber) const;
    // Shows and brings forward the pane that flag Pane2 of FindOptions
    // chooses (or paneNumber when given) and returns it.
    CFindView* ShowResultPane(int paneNumber = 0);

    bool DialogOpen() const;
    CFindReplaceDialog* FindDialog() const;
    CFindInFileDialog* FindInFileDialog() const;

    // The commands.
    void OpenFindDialog(bool replace);
    void OpenFindInFilesDialog();
    void FindNextCommand(bool reverse);
    void FindWordCommand(bool reverse);
    void AddMarkCommand();
    void ClearMarksCommand();
    // Starts Find in Files with the options in FindOptions.
    void StartFindInFiles();

    // Find in Files skips (and counts) files larger than this, in bytes;
    // kept in the settings ([SEARCH] FindInFilesMaxKiB, in KiB).
    qint64 MaxFileSize() const { return maxFileSize; }
    void SetMaxFileSize(qint64 bytes);

private:
    void SeedFindText();
    void ReturnFocus();
    void RunFindNext(bool reverse);

    CFindView* MakePane(int paneNumber);

    FrameHost& host;
    QPointer<LazyPane> holders[2];
    QPointer<CFindView> panes[2];
    QPointer<FileSearchRunner> runners[2];
    QPointer<CFindReplaceDialog> findDialog;
    QPointer<CFindInFileDialog> findInFileDialog;
    qint64 maxFileSize;
};

} // namespace search
