#pragma once
// The change markers of one text document: keeps the version the document is
// compared with (HEAD's or the index's, read on a worker), compares a copy of
// the text with it on a worker after every pause in typing, and shows the
// result in its own margin of the view.
//
// One comparison runs at a time per document; changes made meanwhile start
// one more when it ends, so the interface thread never waits for a worker.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "editor/TextView.h"
#include "host/LineMarkers.h"
#include "platform/Worker.h"
#include "vcs/ChangeMap.h"
#include "vcs/GitBase.h"

class DocumentWindow;

namespace vcs {

// The change marks have a thin margin of their own (3, after the bookmark
// and fold margins) and the markers host/LineMarkers.h gives them.
constexpr int kChangeMargin = 3;
constexpr int kAddedMarker = linemarker::ChangeAdded;
constexpr int kModifiedMarker = linemarker::ChangeModified;
constexpr int kDeletedMarker = linemarker::ChangeDeleted;
constexpr int kChangeMarkerMask = (1 << kAddedMarker) | (1 << kModifiedMarker) | (1 << kDeletedMarker);

struct TrackerOptions {
    bool fromIndex = false;
    int addedColor = 0, modifiedColor = 0, deletedColor = 0;   // 0x00BBGGRR
};

class ChangeTracker : public QObject {
    Q_OBJECT
public:
    ChangeTracker(DocumentWindow* doc, CTextView* view, const TrackerOptions& options, QObject* parent = nullptr);
    ~ChangeTracker() override;

    // Reads the version again (after a save, a reload, a checkout) and compares.
    void ReloadBase();
    // The text changed: compares after a pause.
    void TextChanged();
    // Compares now (after a change of encoding).
    void CompareNow();
    void SetOptions(const TrackerOptions& options);

    // What was found for the file; NoRepository until the first answer.
    BaseVersion::Kind Kind() const { return base ? base->version.kind : BaseVersion::NoRepository; }
    const BaseVersion* Base() const { return base ? &base->version : nullptr; }
    QString Branch() const { return base ? base->version.branch : QString(); }
    QStringList WatchedFolders() const { return base ? base->version.watch : QStringList(); }
    // The differences shown, in line order.
    const std::vector<Hunk>& Hunks() const { return hunks; }
    // The hunks describe the text as it is now (no change since the last comparison).
    bool Fresh() const { return !running && !pending && comparedVersion == textVersion && base != nullptr; }
    // Runs `action` once the hunks are fresh (at once when they are).
    void WhenFresh(std::function<void()> action);

    // ---- commands ---------------------------------------------------------
    // Moves the caret to the start of the next (previous) change, wrapping
    // around; false when there is none.
    bool GoToChange(bool forward);
    // The version's lines of the hunk at the caret (the component's UTF-8);
    // false when the caret is on no change.
    bool VersionAtCaret(QByteArray& lines, int& hunkLine) const;
    // Puts the version's lines of the hunk at the caret back, as one undo
    // action; false when there is no change at the caret or the view is
    // read-only.
    bool RevertAtCaret();
    // Tooltip text of a line's mark; empty when it has none.
    QString MarkText(int line) const;

    CTextView* View() const { return view; }
    // Comparisons started so far (none outside a work tree after the first look).
    int Comparisons() const { return comparisons; }
    DocumentWindow* Document() const { return doc; }

    // What the last comparison that laid marks cost: the longest turn spent
    // copying the text on the interface thread, the worker's part
    // (encoding, comparison), and the longest turn spent laying the marks.
    // For benchmarks.
    struct Timings {
        double copyMs = 0, workMs = 0, longestApplyMs = 0;
    };
    const Timings& LastTimings() const { return timings; }
    // The margin shows the marks of the last comparison (large sets go in
    // over several turns).
    bool MarksLaid() const { return walkDone; }

signals:
    // New hunks were shown (also when they did not change).
    void compared();
    // The version was read again (branch, watched folders or kind may differ).
    void baseLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BaseData {
        BaseVersion version;
        TextEncoding encoding = EncodingUtf8;
        QByteArray compared;   // ComparedBase of the version
        QByteArray text;       // BaseText of the version
    };
    void Request(bool reloadBase);
    void Launch(bool reloadBase);
    void CopyStep();
    void Compare(QByteArray text, bool reloadBase, double copyMs);
    void Receive(std::shared_ptr<const BaseData> newBase, std::vector<Hunk> newHunks, std::vector<LineMark> newMarks,
                 quint64 hash, bool unchanged, quint64 version, std::pair<double, double> costMs);
    void ShowMarks();
    void StepMarks();
    void SetUpMargin(bool on);
    void RunFreshActions();

    DocumentWindow* doc;
    QPointer<CTextView> view;
    TrackerOptions options;
    Worker worker;
    QTimer debounce;
    bool running = false;
    bool pending = false;
    bool pendingBase = false;
    quint64 textVersion = 0;       // bumps with every change of the text
    quint64 launchedVersion = 0;   // the version the running comparison copied
    // The copy of the text being made for the comparison.
    struct Copy {
        QByteArray text;
        qint64 length = 0;
        quint64 version = 0;
        bool reloadBase = false;
        double longestMs = 0;
    };
    Copy copy;
    quint64 comparedVersion = ~0ull;
    quint64 lastHash = 0;
    std::shared_ptr<const BaseData> base;
    std::vector<Hunk> hunks;
    // What the margin is to show, and how far the walk that makes it so
    // has come: the view's marks from walkLine on are still to be checked,
    // and wanted[walkIndex] is the next mark to be there.
    std::vector<LineMark> wanted;
    int walkLine = 0;
    size_t walkIndex = 0;
    bool walkDone = true;
    quint64 walkGeneration = 0;
    bool marginOn = false;
    int comparisons = 0;
    Timings timings;
    std::vector<std::function<void()>> freshActions;
};

} // namespace vcs
