#include "vcs/ChangeTracker.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <climits>
#include <string_view>

#include "config/StringTable.h"
#include "editor/TextView.h"
#include "editor/UndoGroup.h"
#include "host/DocumentWindow.h"
#include "vcs/VcsStrings.h"

namespace vcs {
namespace {

using Sci = QsciScintillaBase;

// Pause after the last change before comparing; longer for large texts,
// whose copy costs the interface thread a few milliseconds.
constexpr int kPauseMs = 150;
constexpr int kLargePauseMs = 1000;
constexpr long kLargeText = 8 << 20;
// Bytes of the text copied per turn for a comparison.
constexpr qint64 kCopySlice = 4 << 20;
// Time the marks may take in one turn of the event loop: a million changed
// lines go in over many turns instead of holding the interface thread.
constexpr qint64 kMarkTurnNs = 6'000'000;
constexpr int kMarginWidth = 6;

quint64 HashOf(const QByteArray& bytes)
{
    return std::hash<std::string_view>()(std::string_view(bytes.constData(), size_t(bytes.size())));
}

long PositionOfLine(const CTextView* view, int line)
{
    if (line >= view->Send(Sci::SCI_GETLINECOUNT))
        return view->Send(Sci::SCI_GETLENGTH);
    return view->Send(Sci::SCI_POSITIONFROMLINE, uintptr_t(line));
}

bool Comparable(BaseVersion::Kind kind)
{
    return kind == BaseVersion::Tracked || kind == BaseVersion::Untracked;
}

} // namespace

ChangeTracker::ChangeTracker(DocumentWindow* doc, CTextView* view, const TrackerOptions& options, QObject* parent)
    : QObject(parent), doc(doc), view(view), options(options)
{
    debounce.setSingleShot(true);
    connect(&debounce, &QTimer::timeout, this, [this] { Request(false); });
    // The view keeps the component's per-change notices off for speed: a
    // change of the text shows as a content update. Marks and styling
    // also count as content; a comparison of unchanged text ends early.
    connect(view, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & Sci::SC_UPDATE_CONTENT)
            TextChanged();
    });
    view->viewport()->installEventFilter(this);
    Request(true);
}

ChangeTracker::~ChangeTracker()
{
    worker.Stop();
    if (view) {
        view->viewport()->removeEventFilter(this);
        SetUpMargin(false);
    }
}

void ChangeTracker::SetOptions(const TrackerOptions& newOptions)
{
    const bool reload = newOptions.fromIndex != options.fromIndex;
    options = newOptions;
    if (marginOn)
        SetUpMargin(true);
    if (reload)
        ReloadBase();
}

void ChangeTracker::ReloadBase() { Request(true); }

void ChangeTracker::CompareNow() { Request(false); }

void ChangeTracker::TextChanged()
{
    ++textVersion;
    // Outside a work tree nothing is compared: typing costs nothing, and
    // what was found stays current for any text.
    if (base && !Comparable(base->version.kind)) {
        if (!running)
            comparedVersion = textVersion;
        return;
    }
    debounce.start(view && view->TextLength() > kLargeText ? kLargePauseMs : kPauseMs);
}

void ChangeTracker::WhenFresh(std::function<void()> action)
{
    if (Fresh()) {
        action();
        return;
    }
    freshActions.push_back(std::move(action));
    debounce.stop();
    Request(false);
}

void ChangeTracker::Request(bool reloadBase)
{
    if (!view)
        return;
    if (running) {
        pending = true;
        pendingBase = pendingBase || reloadBase;
        return;
    }
    Launch(reloadBase);
}

void ChangeTracker::Launch(bool reloadBase)
{
    debounce.stop();
    running = true;
    ++comparisons;
    launchedVersion = textVersion;
    copy = Copy();
    copy.reloadBase = reloadBase;
    if (!base || Comparable(base->version.kind) || reloadBase) {
        copy.version = textVersion;
        copy.length = view->TextLength();
        copy.text.reserve(qsizetype(copy.length));
        CopyStep();
        return;
    }
    Compare(QByteArray(), reloadBase, 0);
}

// The text is copied a slice per turn: one copy of tens of megabytes would
// hold the interface thread for as long as it takes. An edit noticed
// meanwhile starts the copy again; one not yet noticed brings another
// comparison when it is.
void ChangeTracker::CopyStep()
{
    if (!view)
        return;
    QElapsedTimer clock;
    clock.start();
    if (copy.version != textVersion || view->TextLength() != copy.length) {
        copy.text.clear();
        copy.version = launchedVersion = textVersion;
        copy.length = view->TextLength();
    }
    const qint64 n = std::min<qint64>(kCopySlice, copy.length - copy.text.size());
    if (n > 0) {
        const auto* chars =
            reinterpret_cast<const char*>(view->Send(Sci::SCI_GETRANGEPOINTER, uintptr_t(copy.text.size()), n));
        copy.text.append(chars, qsizetype(n));
    }
    copy.longestMs = std::max(copy.longestMs, clock.nsecsElapsed() / 1e6);
    if (copy.text.size() < copy.length) {
        QTimer::singleShot(0, this, [this] { CopyStep(); });
        return;
    }
    QByteArray text = std::move(copy.text);
    copy.text = QByteArray();
    Compare(std::move(text), copy.reloadBase, copy.longestMs);
}

void ChangeTracker::Compare(QByteArray text, bool reloadBase, double copyMs)
{
    const TextEncoding encoding = doc->Encoding();
    const QString path = doc->IsUntitled() ? QString() : doc->FilePath();
    const bool fromIndex = options.fromIndex;
    const quint64 previousHash = lastHash;
    const quint64 version = launchedVersion;
    std::shared_ptr<const BaseData> oldBase = base;
    worker.Start(
        [this, text, encoding, path, fromIndex, previousHash, version, oldBase, reloadBase, copyMs](Worker& w) {
            QElapsedTimer clock;
            clock.start();
            auto cost = [&clock, copyMs] { return std::pair(copyMs, clock.nsecsElapsed() / 1e6); };
            std::shared_ptr<const BaseData> use = oldBase;
            bool fresh = false;
            if (reloadBase || !use || use->encoding != encoding) {
                auto data = std::make_shared<BaseData>();
                data->version = (reloadBase || !use) ? (path.isEmpty() ? BaseVersion() : LoadBase(path, fromIndex))
                                                     : use->version;
                data->encoding = encoding;
                // Each step takes a while on a large file: closing the
                // document waits for the step under way, not for them all.
                if (data->version.kind == BaseVersion::Tracked && !w.Cancelled()) {
                    data->compared = ComparedBase(data->version.bytes, encoding);
                    if (w.Cancelled())
                        return;
                    data->text = BaseText(data->version.bytes, encoding);
                }
                use = data;
                fresh = true;
            }
            if (w.Cancelled())
                return;
            if (!Comparable(use->version.kind)) {
                Worker::Post(this, [this, use, version, ms = cost()] { Receive(use, {}, {}, 0, false, version, ms); });
                return;
            }
            const QByteArray compared = ComparedText(text, encoding);
            if (w.Cancelled())
                return;
            const quint64 hash = HashOf(compared);
            if (!fresh && hash == previousHash) {
                Worker::Post(this, [this, use, hash, version, ms = cost()] {
                    Receive(use, {}, {}, hash, true, version, ms);
                });
                return;
            }
            std::vector<Hunk> found;
            if (!DiffTexts(use->compared, compared, found, [&w] { return w.Cancelled(); }))
                return;
            // The marks per line are worked out here too: for a million
            // changed lines that is a long loop.
            std::vector<LineMark> marks = MarksFor(found, int(text.count('\n')) + 1);
            Worker::Post(this, [this, use, found = std::move(found), marks = std::move(marks), hash, version,
                                ms = cost()]() mutable {
                Receive(use, std::move(found), std::move(marks), hash, false, version, ms);
            });
        },
        this,
        [this] {
            running = false;
            if (pending) {
                const bool withBase = pendingBase;
                pending = pendingBase = false;
                Launch(withBase);
                return;
            }
            RunFreshActions();
        });
}

void ChangeTracker::Receive(std::shared_ptr<const BaseData> newBase, std::vector<Hunk> newHunks,
                            std::vector<LineMark> newMarks, quint64 hash, bool unchanged, quint64 version,
                            std::pair<double, double> costMs)
{
    QElapsedTimer clock;
    clock.start();
    // The figures stay those of the comparison that laid the marks: the
    // check after an unchanged text is not what they describe.
    const bool fresh = !unchanged;
    if (fresh)
        timings = {costMs.first, costMs.second, 0};
    const bool baseChanged = newBase != base;
    base = std::move(newBase);
    comparedVersion = version;
    if (baseChanged)
        emit baseLoaded();
    if (!Comparable(base->version.kind)) {
        // Nothing is compared outside a work tree, so changes made while
        // the answer was on its way leave it current.
        comparedVersion = textVersion;
        debounce.stop();
        hunks.clear();
        wanted.clear();
        lastHash = 0;
        SetUpMargin(false);
        emit compared();
        return;
    }
    lastHash = hash;
    if (!unchanged) {
        hunks = std::move(newHunks);
        wanted = std::move(newMarks);
    }
    // Defining markers again would restyle the view and come back here as
    // a content change: the margin is set up once.
    if (!marginOn)
        SetUpMargin(true);
    // Also for a text that reads as it did: edits in between (a line
    // deleted and put back) move or merge the component's marks.
    ShowMarks();
    if (fresh)
        timings.longestApplyMs = std::max(timings.longestApplyMs, clock.nsecsElapsed() / 1e6);
    emit compared();
}

void ChangeTracker::RunFreshActions()
{
    if (!Fresh() || freshActions.empty())
        return;
    auto actions = std::move(freshActions);
    freshActions.clear();
    for (auto& action : actions)
        action();
}

void ChangeTracker::SetUpMargin(bool on)
{
    if (!view)
        return;
    if (!on) {
        if (marginOn) {
            view->Send(Sci::SCI_SETMARGINWIDTHN, kChangeMargin, 0);
            for (int marker : {kAddedMarker, kModifiedMarker, kDeletedMarker})
                view->Send(Sci::SCI_MARKERDELETEALL, uintptr_t(marker));
        }
        marginOn = false;
        walkDone = true;
        ++walkGeneration;
        return;
    }
    if (view->Send(Sci::SCI_GETMARGINS) <= kChangeMargin)
        view->Send(Sci::SCI_SETMARGINS, kChangeMargin + 1);
    view->Send(Sci::SCI_SETMARGINTYPEN, kChangeMargin, Sci::SC_MARGIN_SYMBOL);
    view->Send(Sci::SCI_SETMARGINMASKN, kChangeMargin, kChangeMarkerMask);
    // The symbol margin of the bookmarks takes every other marker by default.
    const long bookmarkMask = view->Send(Sci::SCI_GETMARGINMASKN, 1);
    view->Send(Sci::SCI_SETMARGINMASKN, 1, bookmarkMask & ~kChangeMarkerMask);
    view->Send(Sci::SCI_SETMARGINWIDTHN, kChangeMargin, kMarginWidth);
    const struct { int marker, symbol, colour; } looks[] = {
        {kAddedMarker, Sci::SC_MARK_LEFTRECT, options.addedColor},
        {kModifiedMarker, Sci::SC_MARK_LEFTRECT, options.modifiedColor},
        {kDeletedMarker, Sci::SC_MARK_ARROW, options.deletedColor},
    };
    for (const auto& look : looks) {
        view->Send(Sci::SCI_MARKERDEFINE, look.marker, look.symbol);
        view->Send(Sci::SCI_MARKERSETFORE, look.marker, look.colour);
        view->Send(Sci::SCI_MARKERSETBACK, look.marker, look.colour);
    }
    marginOn = true;
}

void ChangeTracker::ShowMarks()
{
    walkLine = 0;
    walkIndex = 0;
    walkDone = false;
    ++walkGeneration;
    StepMarks();
}

// Walks the view's change marks and the wanted ones side by side, in line
// order, and changes only what differs: marks that already read right are
// left alone, so a comparison that finds nothing new changes nothing (and
// the component reports no change of content that would start another).
void ChangeTracker::StepMarks()
{
    if (!view || !marginOn || walkDone)
        return;
    QElapsedTimer clock;
    clock.start();
    constexpr int kMarkers[] = {kAddedMarker, kModifiedMarker, kDeletedMarker};
    auto markerOf = [](LineChange c) {
        return c == LineChange::Added ? kAddedMarker : c == LineChange::Modified ? kModifiedMarker : kDeletedMarker;
    };
    int have = -2;   // the next line from walkLine with a change mark; -1 none; -2 not looked up
    for (int steps = 1;; ++steps) {
        if (steps % 256 == 0 && clock.nsecsElapsed() > kMarkTurnNs)
            break;
        if (have == -2)
            have = int(view->Send(Sci::SCI_MARKERNEXT, uintptr_t(walkLine), kChangeMarkerMask));
        const int want = walkIndex < wanted.size() ? wanted[walkIndex].line : INT_MAX;
        const int at = have < 0 ? INT_MAX : have;
        if (at == INT_MAX && want == INT_MAX) {
            walkDone = true;
            break;
        }
        if (at < want) {
            // A mark no longer wanted.
            for (const int marker : kMarkers)
                view->Send(Sci::SCI_MARKERDELETE, uintptr_t(at), marker);
            walkLine = at + 1;
            have = -2;
            continue;
        }
        const int marker = markerOf(wanted[walkIndex].change);
        const long present = at == want ? view->Send(Sci::SCI_MARKERGET, uintptr_t(want)) & kChangeMarkerMask : 0;
        if (present != (1 << marker)) {
            for (const int other : kMarkers)
                if (other != marker && (present & (1 << other)))
                    view->Send(Sci::SCI_MARKERDELETE, uintptr_t(want), other);
            if (!(present & (1 << marker)))
                view->Send(Sci::SCI_MARKERADD, uintptr_t(want), marker);
        }
        ++walkIndex;
        walkLine = want + 1;
        if (at == want)
            have = -2;   // else the next marked line is still `have`
    }
    timings.longestApplyMs = std::max(timings.longestApplyMs, clock.nsecsElapsed() / 1e6);
    if (!walkDone) {
        const quint64 generation = walkGeneration;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == walkGeneration)
                StepMarks();
        });
    }
}

bool ChangeTracker::GoToChange(bool forward)
{
    if (!view || hunks.empty())
        return false;
    const int line = int(view->Send(Sci::SCI_LINEFROMPOSITION, view->Send(Sci::SCI_GETCURRENTPOS)));
    const int current = HunkAt(hunks, line);
    int target = -1;
    if (forward) {
        for (int i = 0; i < int(hunks.size()); ++i)
            if (HunkLine(hunks[i]) > line && i != current) {
                target = i;
                break;
            }
        if (target < 0)
            target = 0;
    } else {
        const int from = current >= 0 ? HunkLine(hunks[current]) : line;
        for (int i = int(hunks.size()) - 1; i >= 0; --i)
            if (HunkLine(hunks[i]) < from) {
                target = i;
                break;
            }
        if (target < 0)
            target = int(hunks.size()) - 1;
    }
    view->GoToLine(HunkLine(hunks[target]));
    return true;
}

bool ChangeTracker::VersionAtCaret(QByteArray& lines, int& hunkLine) const
{
    if (!view || !base)
        return false;
    const int line = int(view->Send(Sci::SCI_LINEFROMPOSITION, view->Send(Sci::SCI_GETCURRENTPOS)));
    const int i = HunkAt(hunks, line);
    if (i < 0)
        return false;
    const Hunk& h = hunks[i];
    lines = LinesOf(base->text, h.oldStart - 1, h.oldLines);
    hunkLine = HunkLine(h);
    return true;
}

bool ChangeTracker::RevertAtCaret()
{
    if (!view || !base || view->IsReadOnly())
        return false;
    const int line = int(view->Send(Sci::SCI_LINEFROMPOSITION, view->Send(Sci::SCI_GETCURRENTPOS)));
    const int i = HunkAt(hunks, line);
    if (i < 0)
        return false;
    const Hunk h = hunks[i];
    const QByteArray old = LinesOf(base->text, h.oldStart - 1, h.oldLines);
    // A pure deletion goes back in before the line after it.
    const long start = PositionOfLine(view, h.newLines == 0 ? h.newStart : h.newStart - 1);
    const long end = h.newLines == 0 ? start : PositionOfLine(view, h.newStart - 1 + h.newLines);
    {
        UndoGroup group(view);
        view->Send(Sci::SCI_SETTARGETRANGE, uintptr_t(start), end);
        view->Send(Sci::SCI_REPLACETARGET, uintptr_t(old.size()), reinterpret_cast<intptr_t>(old.constData()));
    }
    view->GoToLine(h.newLines == 0 ? h.newStart : h.newStart - 1);
    CompareNow();
    return true;
}

QString ChangeTracker::MarkText(int line) const
{
    const int i = HunkAt(hunks, line);
    if (i < 0)
        return QString();
    const Hunk& h = hunks[i];
    if (h.newLines == 0)
        return FormatUi(TranslatedUiString(str::DeletedBelow, "%d lines deleted below"), {QString::number(h.oldLines)});
    if (h.oldLines == 0)
        return TranslatedUiString(str::AddedLine, "Added line");
    return FormatUi(TranslatedUiString(str::ChangedLines, "Changed line (%d lines were %d)"),
                    {QString::number(h.newLines), QString::number(h.oldLines)});
}

bool ChangeTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !view || !marginOn)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    int left = 0;
    for (int m = 0; m < kChangeMargin; ++m)
        left += int(view->Send(Sci::SCI_GETMARGINWIDTHN, m));
    const int width = int(view->Send(Sci::SCI_GETMARGINWIDTHN, kChangeMargin));
    if (help->pos().x() < left || help->pos().x() >= left + width)
        return false;
    const int height = std::max(1, int(view->Send(Sci::SCI_TEXTHEIGHT, 0)));
    const long visible = view->Send(Sci::SCI_GETFIRSTVISIBLELINE) + help->pos().y() / height;
    const int line = int(view->Send(Sci::SCI_DOCLINEFROMVISIBLE, uintptr_t(visible)));
    const QString text = MarkText(line);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(help->globalPos(), text, view->viewport());
    return true;
}

} // namespace vcs
