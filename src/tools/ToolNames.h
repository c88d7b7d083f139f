#pragma once
// The tools the first-run database ships are shown in the interface
// language while they keep their shipped (English) names; a renamed tool
// shows its own name. The stored name never changes by being shown.
#include <QString>

// The name to show for a tool stored as `stored`.
QString ShownToolName(const QString& stored);

// The name to store for a tool stored as `stored` whose name field now reads
// `shown`: the stored name while the field still shows its translation.
QString StoredToolName(const QString& shown, const QString& stored);
