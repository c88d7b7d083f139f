#include "vcs/GitBase.h"

#include <git2.h>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace vcs {
namespace {

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { git_libgit2_init(); });
}

QString LastError()
{
    const git_error* e = git_error_last();
    return e && e->message ? QString::fromUtf8(e->message) : QString();
}

// Owners of libgit2 handles, freed in reverse order of creation.
template <typename T, void (*Free)(T*)>
struct Handle {
    T* p = nullptr;
    ~Handle() { if (p) Free(p); }
    T** operator&() { return &p; }
    operator T*() const { return p; }
};
using Repo = Handle<git_repository, git_repository_free>;
using Ref = Handle<git_reference, git_reference_free>;
using Object = Handle<git_object, git_object_free>;
using TreeEntry = Handle<git_tree_entry, git_tree_entry_free>;
using Index = Handle<git_index, git_index_free>;
using Blob = Handle<git_blob, git_blob_free>;
using Odb = Handle<git_odb, git_odb_free>;

QString BranchName(git_repository* repo)
{
    Ref head;
    const int e = git_repository_head(&head, repo);
    if (e == 0) {
        if (git_repository_head_detached(repo) == 1) {
            char sha[8] = {};
            git_oid_tostr(sha, sizeof sha, git_reference_target(head));
            return QLatin1Char('(') + QString::fromLatin1(sha) + QLatin1Char(')');
        }
        return QString::fromUtf8(git_reference_shorthand(head));
    }
    // A branch without commits yet: HEAD names it all the same.
    Ref symbolic;
    if (git_reference_lookup(&symbolic, repo, "HEAD") == 0 && git_reference_type(symbolic) == GIT_REFERENCE_SYMBOLIC) {
        QString target = QString::fromUtf8(git_reference_symbolic_target(symbolic));
        if (target.startsWith(QLatin1String("refs/heads/")))
            target = target.mid(11);
        return target;
    }
    return QString();
}

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The blob's bytes as a checkout would write them to `relative`.
bool ReadBlob(git_repository* repo, const git_oid* id, const char* relative, BaseVersion& out)
{
    Odb odb;
    size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    if (git_repository_odb(&odb, repo) != 0 || git_odb_read_header(&size, &type, odb, id) != 0) {
        out.kind = BaseVersion::Unusable;
        out.problem = BaseVersion::Unreadable;
        out.detail = LastError();
        return false;
    }
    if (type != GIT_OBJECT_BLOB) {
        // A submodule's commit or a folder where the file is now: nothing to compare line by line.
        out.kind = BaseVersion::Untracked;
        return true;
    }
    if (qint64(size) > kMaxCompareBytes) {
        out.kind = BaseVersion::Unusable;
        out.problem = BaseVersion::TooLarge;
        return false;
    }
    Blob blob;
    if (git_blob_lookup(&blob, repo, id) != 0) {
        out.kind = BaseVersion::Unusable;
        out.problem = BaseVersion::Unreadable;
        out.detail = LastError();
        return false;
    }
    git_buf filtered = GIT_BUF_INIT;
    git_blob_filter_options options = GIT_BLOB_FILTER_OPTIONS_INIT;
    options.flags = 0;   // binary blobs go through the filters unchanged anyway
    if (git_blob_filter(&filtered, blob, relative, &options) == 0) {
        out.bytes = QByteArray(filtered.ptr, int(filtered.size));
        git_buf_dispose(&filtered);
    } else {
        // A filter that cannot run (an external driver): the stored bytes.
        out.bytes = QByteArray(static_cast<const char*>(git_blob_rawcontent(blob)), int(git_blob_rawsize(blob)));
    }
    out.kind = BaseVersion::Tracked;
    return true;
}

} // namespace

BaseVersion LoadBase(const QString& path, bool fromIndex)
{
    InitLibrary();
    BaseVersion out;
    // The real file: a link into another repository compares with that one.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return out;
    const QByteArray folder = QFile::encodeName(QFileInfo(real).absolutePath());
    Repo repo;
    const int opened = git_repository_open_ext(&repo, folder.constData(), 0, nullptr);
    if (opened == GIT_ENOTFOUND) {
        // A ".git" the library could not follow (a ".git" file naming a
        // folder that is gone) is a broken repository, not none.
        for (QDir dir(QFileInfo(real).absolutePath());; ) {
            if (QFileInfo::exists(dir.filePath(QStringLiteral(".git")))) {
                out.kind = BaseVersion::Unusable;
                out.problem = BaseVersion::Broken;
                out.detail = LastError();
                break;
            }
            if (!dir.cdUp())
                break;
        }
        return out;
    }
    if (opened != 0) {
        out.kind = BaseVersion::Unusable;
        out.problem = BaseVersion::Broken;
        out.detail = LastError();
        return out;
    }
    const QString gitdir = QString::fromUtf8(git_repository_path(repo));
    out.watch << gitdir;
    const QString common = QString::fromUtf8(git_repository_commondir(repo));
    if (!common.isEmpty() && QDir(common) != QDir(gitdir))
        out.watch << common;
    out.watch << WithSlash(common.isEmpty() ? gitdir : common) + QLatin1String("refs/heads/");
    out.branch = BranchName(repo);
    if (git_repository_is_bare(repo)) {
        out.kind = BaseVersion::Unusable;
        out.problem = BaseVersion::Bare;
        return out;
    }
    const char* workdir = git_repository_workdir(repo);
    const QString canonicalWorkdir = workdir ? QFileInfo(QString::fromUtf8(workdir)).canonicalFilePath() : QString();
    if (canonicalWorkdir.isEmpty()) {
        out.kind = BaseVersion::Unusable;
        out.problem = BaseVersion::Broken;
        return out;
    }
    out.workdir = WithSlash(canonicalWorkdir);
    if (!real.startsWith(out.workdir) || real.mid(out.workdir.size()).startsWith(QLatin1String(".git/"))) {
        out.kind = BaseVersion::Outside;
        return out;
    }
    out.relativePath = real.mid(out.workdir.size());
    const QByteArray relative = out.relativePath.toUtf8();

    git_oid id;
    bool found = false;
    if (fromIndex) {
        Index index;
        if (git_repository_index(&index, repo) != 0) {
            out.kind = BaseVersion::Unusable;
            out.problem = BaseVersion::Unreadable;
            out.detail = LastError();
            return out;
        }
        if (const git_index_entry* entry = git_index_get_bypath(index, relative.constData(), 0)) {
            id = entry->id;
            found = true;
        }
    } else {
        Object tree;
        Ref head;
        const int e = git_repository_head(&head, repo);
        if (e == 0) {
            if (git_reference_peel(&tree, head, GIT_OBJECT_TREE) != 0) {
                out.kind = BaseVersion::Unusable;
                out.problem = BaseVersion::Unreadable;
                out.detail = LastError();
                return out;
            }
            TreeEntry entry;
            if (git_tree_entry_bypath(&entry, reinterpret_cast<git_tree*>(tree.p), relative.constData()) == 0) {
                id = *git_tree_entry_id(entry);
                found = true;
            }
        } else if (e != GIT_EUNBORNBRANCH && e != GIT_ENOTFOUND) {
            out.kind = BaseVersion::Unusable;
            out.problem = BaseVersion::Unreadable;
            out.detail = LastError();
            return out;
        }
    }
    if (found)
        return ReadBlob(repo, &id, relative.constData(), out), out;
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repo, relative.constData()) == 0 && ignored)
        out.kind = BaseVersion::Ignored;
    else
        out.kind = BaseVersion::Untracked;
    return out;
}

namespace {

struct DiffPayload {
    std::vector<Hunk>* hunks;
    const std::function<bool()>* cancelled;
    int oldLine0, newLine0;   // lines before the compared ranges
};

// One xdiff run over two byte ranges of whole lines; the hunks are appended
// in the lines of the whole texts. False when cancelled or failed.
bool DiffRange(const char* a, size_t na, const char* b, size_t nb, int oldLine0, int newLine0,
               std::vector<Hunk>& hunks, const std::function<bool()>& cancelled)
{
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    // Text with a zero byte in it is still compared line by line.
    options.flags = GIT_DIFF_FORCE_TEXT;
    DiffPayload payload{&hunks, &cancelled, oldLine0, newLine0};
    auto onHunk = [](const git_diff_delta*, const git_diff_hunk* h, void* p) -> int {
        auto* pl = static_cast<DiffPayload*>(p);
        if (*pl->cancelled && (*pl->cancelled)())
            return 1;
        // A side without lines names the line before the change: the same
        // offset applies to both forms.
        pl->hunks->push_back({h->old_start + pl->oldLine0, h->old_lines, h->new_start + pl->newLine0, h->new_lines});
        return 0;
    };
    return git_diff_buffers(na ? a : "", na, nullptr, nb ? b : "", nb, nullptr, &options, nullptr, nullptr, onHunk,
                            nullptr, &payload) == 0;
}

int CountLines(const char* p, size_t n) { return int(std::count(p, p + n, '\n')); }

// Where each line of [p, p + n) starts, and n at the end.
std::vector<size_t> LineStarts(const char* p, size_t n)
{
    std::vector<size_t> starts{0};
    for (const char* at = p; (at = static_cast<const char*>(memchr(at, '\n', size_t(p + n - at)))); ++at)
        if (size_t(at + 1 - p) < n)
            starts.push_back(size_t(at + 1 - p));
    starts.push_back(n);
    return starts;
}

// Two hunks that touch (the end of one is the start of the next on both
// sides) become one: slices of a long change read as the change it is.
void MergeTouching(std::vector<Hunk>& hunks)
{
    auto begin = [](int start, int count) { return count > 0 ? start - 1 : start; };
    std::vector<Hunk> merged;
    merged.reserve(hunks.size());
    for (const Hunk& h : hunks) {
        if (!merged.empty()) {
            Hunk& p = merged.back();
            if (begin(p.oldStart, p.oldLines) + p.oldLines == begin(h.oldStart, h.oldLines) &&
                begin(p.newStart, p.newLines) + p.newLines == begin(h.newStart, h.newLines)) {
                const int oldBegin = begin(p.oldStart, p.oldLines), newBegin = begin(p.newStart, p.newLines);
                p.oldLines += h.oldLines;
                p.newLines += h.newLines;
                p.oldStart = p.oldLines > 0 ? oldBegin + 1 : oldBegin;
                p.newStart = p.newLines > 0 ? newBegin + 1 : newBegin;
                continue;
            }
        }
        merged.push_back(h);
    }
    hunks = std::move(merged);
}

} // namespace

bool DiffTexts(const QByteArray& base, const QByteArray& current, std::vector<Hunk>& hunks,
               const std::function<bool()>& cancelled)
{
    InitLibrary();
    hunks.clear();
    auto stop = [&cancelled] { return cancelled && cancelled(); };
    const char* a = base.constData();
    const char* b = current.constData();
    const size_t na = size_t(base.size()), nb = size_t(current.size());

    // The lines both texts begin and end with are left out of the
    // comparison: an edit in a large file compares only the lines around
    // it, and xdiff, which cannot be interrupted, gets little to do.
    // Both scans go by blocks and ask for a cancel between them: on a text
    // of tens of megabytes each takes a while.
    constexpr size_t kBlock = 1 << 16;
    const size_t shorter = std::min(na, nb);
    size_t same = 0;
    while (same < shorter) {
        const size_t block = std::min(shorter - same, kBlock);
        if (memcmp(a + same, b + same, block) != 0) {
            while (a[same] == b[same])
                ++same;
            break;
        }
        same += block;
        if (stop())
            return false;
    }
    if (same == na && na == nb)
        return !stop();
    size_t head = 0;   // after the last line end the texts share
    for (size_t i = same; i > 0; --i)
        if (a[i - 1] == '\n') {
            head = i;
            break;
        }
    size_t tail = 0;   // bytes both end with, whole lines only
    for (const size_t room = shorter - head; tail < room;) {
        const size_t block = std::min(room - tail, kBlock);
        if (memcmp(a + na - tail - block, b + nb - tail - block, block) != 0) {
            while (a[na - 1 - tail] == b[nb - 1 - tail])
                ++tail;
            break;
        }
        tail += block;
        if (stop())
            return false;
    }
    auto lineStart = [head](const char* t, size_t at) { return at == head || t[at - 1] == '\n'; };
    while (tail > 0 && !(lineStart(a, na - tail) && lineStart(b, nb - tail)))
        --tail;
    if (stop())
        return false;
    const int headLines = CountLines(a, head);
    const char* ma = a + head;
    const char* mb = b + head;
    const size_t mna = na - head - tail, mnb = nb - head - tail;

    // A long stretch of changes goes to xdiff in slices, so a cancel (a
    // closed document) waits for one slice at most. Each cut on the current
    // side is moved to where the base's lines at the cut reappear nearby,
    // so lines shifted by an insertion or deletion are not taken for changes.
    constexpr int kSliceLines = 20000;
    constexpr int kAnchorReach = 2000;
    constexpr int kAnchorLines = 3;
    const int linesA = CountLines(ma, mna) + 1, linesB = CountLines(mb, mnb) + 1;
    if (std::max(linesA, linesB) <= kSliceLines) {
        if (!DiffRange(ma, mna, mb, mnb, headLines, headLines, hunks, cancelled))
            return false;
        return !stop();
    }
    const std::vector<size_t> sa = LineStarts(ma, mna), sb = LineStarts(mb, mnb);
    const int la = int(sa.size()) - 1, lb = int(sb.size()) - 1;
    auto lineA = [&](int i) { return std::string_view(ma + sa[i], sa[i + 1] - sa[i]); };
    auto lineB = [&](int j) { return std::string_view(mb + sb[j], sb[j + 1] - sb[j]); };
    int prevA = 0, prevB = 0;
    // Moves a cut to the nearest place where kAnchorLines lines of the base
    // reappear in the current text, looking on both sides; false when there
    // is none (the lines there all changed).
    auto anchor = [&](int& cutA, int& cutB) {
        std::unordered_map<std::string_view, int> near;   // the nearest place of each current line
        for (int d = 0; d <= kAnchorReach; ++d)
            for (const int j : {cutB + d, cutB - d})
                if (j > prevB && j + kAnchorLines <= lb)
                    near.emplace(lineB(j), j);
        for (int d = 0; d <= kAnchorReach; ++d)
            for (const int i : {cutA + d, cutA - d}) {
                if (i <= prevA || i + kAnchorLines > la)
                    continue;
                const auto it = near.find(lineA(i));
                if (it == near.end())
                    continue;
                bool all = true;
                for (int n = 1; n < kAnchorLines && all; ++n)
                    all = lineA(i + n) == lineB(it->second + n);
                if (all) {
                    cutA = i;
                    cutB = it->second;
                    return true;
                }
            }
        return false;
    };
    const int slices = (std::max(la, lb) + kSliceLines - 1) / kSliceLines;
    for (int k = 1; k <= slices; ++k) {
        int cutA = k == slices ? la : int(qint64(la) * k / slices);
        int cutB = k == slices ? lb : int(qint64(lb) * k / slices);
        if (k < slices)
            anchor(cutA, cutB);
        cutA = std::max(cutA, prevA);
        cutB = std::max(cutB, prevB);
        if (stop())
            return false;
        if (!DiffRange(ma + sa[prevA], sa[cutA] - sa[prevA], mb + sb[prevB], sb[cutB] - sb[prevB], headLines + prevA,
                       headLines + prevB, hunks, cancelled))
            return false;
        prevA = cutA;
        prevB = cutB;
    }
    MergeTouching(hunks);
    return !stop();
}

} // namespace vcs
