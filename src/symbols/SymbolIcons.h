#pragma once
// The symbol image list: one icon per image index of the tag kinds
// (TagKind[k].image), drawn in code in the toolbar's style: a letter on a
// rounded, lightly filled box, a page for file names.
#include <QIcon>
#include <QVector>

constexpr int kSymbolImageCount = 18;

// Built once, on first use (interface thread). Index 0 to 17.
const QVector<QIcon>& SymbolImages();
QIcon SymbolImage(int index);  // an empty icon for an index out of range
