/*
 * Compiles a user pattern with PCRE2 and runs it over byte buffers, one match at a time. The
 * constructor builds the compiled code plus a match-data block and a match context holding the
 * work and memory limits; `Impl` owns the last two and the destructor frees the code. Each `Find`
 * writes its match into that match-data block, and `Expand` reads the same block to build a
 * replacement, so `Expand` is only meaningful after a `Find` that returned Found, and with the
 * same subject buffer. A compile failure leaves `code` null, so later `Find` and `Expand` calls do
 * nothing.
 */
#include "search/RegexEngine.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "config/StringTable.h"

namespace search {

// Owns the per-regex PCRE2 objects that change or limit each match. Both start null, so destroying
// an `Impl` whose pattern failed to compile frees nothing.
struct Regex::Impl {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    ~Impl()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
    }
};

namespace {

QString ErrorMessage(int code)
{
    // PCRE2 writes a zero-terminated message here and returns its length, or a negative code when
    // the error number is unknown or the text does not fit. In that case the number itself is
    // shown.
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n > 0 ? QString::fromUtf8(reinterpret_cast<const char*>(buffer), n) : QString::number(code);
}

} // namespace

Regex::Regex(const QByteArray& pattern, bool matchCase, bool utf8, bool wholeWord) : impl(std::make_unique<Impl>())
{
    // The word rule wraps the pattern in lookarounds; the pattern is checked
    // alone first, since an unbalanced one ("[abc") could swallow the wrapper.
    const QByteArray source = wholeWord ? "(?<![\\w])(?:" + pattern + ")(?![\\w])" : pattern;
    // ALT_CIRCUMFLEX: "^" also matches the empty line after a final line end.
    uint32_t options = PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX;
    if (!matchCase)
        options |= PCRE2_CASELESS;
    if (utf8)
        options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(compile, PCRE2_NEWLINE_ANYCRLF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // The bare pattern is compiled first so that errors and their offsets refer to what the user
    // typed.
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), PCRE2_SIZE(pattern.size()),
                                         options, &errorCode, &errorOffset, compile);
    if (compiled && wholeWord) {
        pcre2_code_free(compiled);
        compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.constData()), PCRE2_SIZE(source.size()), options,
                                 &errorCode, &errorOffset, compile);
        // The wrapped compile's offset would point into the added lookarounds, not into the user's
        // text, so it is not reported.
        errorOffset = 0;
    }
    pcre2_compile_context_free(compile);
    if (!compiled) {
        // The byte offset is clamped to the pattern and turned into a 1-based character count. For
        // example, an offset of 3 in a pattern starting "éa" covers two decoded characters, so the
        // message says "character 3".
        const qint64 at = std::max<qint64>(0, std::min<qint64>(qint64(errorOffset), pattern.size()));
        error = FormatUi(TranslatedUiString(1540, "Invalid regular expression: %s at character %d."),
                         {ErrorMessage(errorCode), QString::number(QString::fromUtf8(pattern.left(int(at))).size() + 1)});
        return;
    }
    // The return value is ignored. `pcre2_match` uses the JIT code when it exists.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);   // falls back to the interpreter when unavailable
    code = compiled;
    // The match data is sized from the pattern, so its offset vector has a pair for group 0 and
    // each capturing group. `Expand` depends on this.
    impl->data = pcre2_match_data_create_from_pattern(compiled, nullptr);
    impl->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(impl->context, kMatchLimit);
    pcre2_set_heap_limit(impl->context, kHeapLimitKiB);
    // The depth limit reuses the step limit's value.
    pcre2_set_depth_limit(impl->context, kMatchLimit);
}

Regex::~Regex() { pcre2_code_free(static_cast<pcre2_code*>(code)); }

Regex::Status Regex::Find(const char* subject, size_t size, size_t from, bool anchored, bool notEmptyAtStart)
{
    // The error is reset on each call, so `FailureText` always describes the latest `Find`.
    lastError = 0;
    if (!code || from > size)
        return NotFound;
    // A null subject is replaced by an empty string so PCRE2 always gets a valid pointer. `from ==
    // size` is still tried, because an empty match can occur at the end.
    const int rc = pcre2_match(static_cast<pcre2_code*>(code), reinterpret_cast<PCRE2_SPTR>(subject ? subject : ""),
                               size, from, (anchored ? PCRE2_ANCHORED : 0) | (notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0),
                               impl->data, impl->context);
    // A partial match counts as no match. `start` and `end` keep the previous match's values on
    // every non-Found return.
    if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
        return NotFound;
    if (rc < 0) {
        lastError = rc;
        return Failed;
    }
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(impl->data);
    start = v[0];
    end = v[1];
    if (end < start)   // \K in a lookahead can put the end first
        end = start;
    return Found;
}

QString Regex::FailureText() const
{
    // The limit and memory errors get advice about the pattern. Any other negative code gets
    // PCRE2's own message.
    if (lastError == PCRE2_ERROR_MATCHLIMIT || lastError == PCRE2_ERROR_DEPTHLIMIT || lastError == PCRE2_ERROR_HEAPLIMIT ||
        lastError == PCRE2_ERROR_NOMEMORY || lastError == PCRE2_ERROR_JIT_STACKLIMIT)
        return TranslatedUiString(1541, "The regular expression needs too much work on this text; the search was stopped. "
                                        "Make it more specific (for example, avoid nested repeats like (a+)+).");
    return FormatUi(TranslatedUiString(1542, "The regular expression search failed: %s"), {ErrorMessage(lastError)});
}

bool Regex::Expand(const QByteArray& replacement, const char* subject, QByteArray* out) const
{
    out->clear();
    if (!code)
        return false;
    // These offsets are the ones the last successful `Find` left behind, and they index into
    // `subject`.
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(impl->data);
    const uint32_t pairs = pcre2_get_ovector_count(impl->data);
    uint32_t groups = 0;
    pcre2_pattern_info(static_cast<pcre2_code*>(code), PCRE2_INFO_CAPTURECOUNT, &groups);
    bool tooLong = false;
    // Returns false only for a group number the pattern does not have, so the caller writes the
    // escape out literally. For example, "$5" with two groups gives "$5". A group that exists but
    // did not match returns true and inserts nothing.
    auto group = [&](int n) -> bool {
        if (n < 0 || uint32_t(n) > groups)
            return false;
        if (uint32_t(n) < pairs && v[2 * n] != PCRE2_UNSET && v[2 * n + 1] >= v[2 * n]) {
            // Past the cap, nothing is appended and the loop ends on `tooLong`.
            if (size_t(out->size()) + (v[2 * n + 1] - v[2 * n]) > kMaxReplacement)
                tooLong = true;
            else
                out->append(subject + v[2 * n], qsizetype(v[2 * n + 1] - v[2 * n]));
        }
        return true;
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const int n = replacement.size();
    for (int i = 0; i < n && !tooLong; ++i) {
        const char c = replacement[i];
        if ((c == '$' || c == '\\') && i + 1 < n) {
            const char e = replacement[i + 1];
            // A doubled escape character gives one literal copy of it. "\&" is not special; only
            // "$&" is.
            if (e == c) {   // "$$" or "\\"
                out->append(c);
                ++i;
                continue;
            }
            if (c == '$' && e == '&') {
                group(0);
                ++i;
                continue;
            }
            if (digit(e)) {
                // Two digits when that group exists ("$12" with 12 groups).
                int number = e - '0';
                int used = 1;
                // Two digits are taken only when that group exists. With 5 groups, "$12" gives
                // group 1 followed by a literal "2"; with 12 groups, it gives group 12.
                if (i + 2 < n && digit(replacement[i + 2])) {
                    const int two = number * 10 + (replacement[i + 2] - '0');
                    if (uint32_t(two) <= groups) {
                        number = two;
                        used = 2;
                    }
                }
                if (group(number)) {
                    i += used;
                    continue;
                }
            }
            if (c == '$' && e == '{') {
                const int close = replacement.indexOf('}', i + 2);
                // "${}" and a "${" with no closing brace fall through, and the text is copied
                // literally.
                bool ok = close > i + 2;
                int number = 0;
                for (int k = i + 2; ok && k < close; ++k) {
                    // Stopping at 1000 keeps `number` from overflowing on a long run of digits.
                    // Any number that large already exceeds the group count.
                    ok = digit(replacement[k]) && number < 1000;
                    number = number * 10 + (replacement[k] - '0');
                }
                if (ok && group(number)) {
                    i = close;
                    continue;
                }
            }
        }
        // Literal characters are checked against the cap one by one.
        out->append(c);
        tooLong = size_t(out->size()) > kMaxReplacement;
    }
    // Output that is only partly expanded is never returned. The caller gets an empty buffer and
    // false.
    if (tooLong) {
        out->clear();
        return false;
    }
    return true;
}

QString ReplacementTooLongText()
{
    return TranslatedUiString(1543, "The replacement text would be longer than 16 MB; nothing more was replaced.");
}

} // namespace search
