#pragma once
// System and save failures as the user reads them: in the interface
// language. The platform layer reports error numbers and failure kinds (its
// own texts are English, for logs); these turn them into translated texts.
#include <QString>

struct BoundedReadResult;

namespace safesave {
class Writer;
}

// The reason for system error `err` (an errno value) in the interface
// language; numbers without a text of their own give the system's text.
QString SystemErrorText(int err);

// Why `writer`'s save failed, in the interface language, with what became of
// the original when it could not be put back.
QString SaveFailureText(const safesave::Writer& writer);

// Why a bounded read (platform/BoundedRead.h) refused a file, in the
// interface language, without the file's name; empty when it did not.
QString ReadFailureText(const BoundedReadResult& read);
