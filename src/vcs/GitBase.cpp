#include "vcs/GitBase.h"

#include <git2.h>
#include <QDir>
#include <QFileInfo>
#include <mutex>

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
};
} // namespace

bool DiffTexts(const QByteArray& base, const QByteArray& current, std::vector<Hunk>& hunks,
               const std::function<bool()>& cancelled)
{
    InitLibrary();
    hunks.clear();
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    // Text with a zero byte in it is still compared line by line.
    options.flags = GIT_DIFF_FORCE_TEXT;
    DiffPayload payload{&hunks, &cancelled};
    auto onHunk = [](const git_diff_delta*, const git_diff_hunk* h, void* p) -> int {
        auto* pl = static_cast<DiffPayload*>(p);
        if (*pl->cancelled && (*pl->cancelled)())
            return 1;
        pl->hunks->push_back({h->old_start, h->old_lines, h->new_start, h->new_lines});
        return 0;
    };
    const int e = git_diff_buffers(base.constData(), size_t(base.size()), nullptr, current.constData(),
                                   size_t(current.size()), nullptr, &options, nullptr, nullptr, onHunk, nullptr,
                                   &payload);
    return e == 0 && !(cancelled && cancelled());
}

} // namespace vcs
