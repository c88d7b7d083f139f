#pragma once
// The Tool page of the options dialog: the external tools as a working list
// of full records, written back as a whole at Apply (the writer rebuilds
// the Tool menu). The tools module adds it (ToolsModule::Init).
#include <QVector>
#include <functional>

#include "host/OptionPage.h"
#include "tools/ToolStore.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

class CToolPage : public OptionPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 309;
    using Reader = std::function<QVector<ToolRecord>()>;
    using Writer = std::function<bool(const QVector<ToolRecord>&)>;
    CToolPage(Reader read, Writer write, QWidget* parent);
    QString Title() const override;
    int PageCommand() const override;
    void Load() override;
    bool Apply(QString* reason) override;
    void UpdateControls();
    QVector<ToolRecord> tools;
    QListWidget* list = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* command = nullptr;
    QLineEdit* dir = nullptr;
    QLineEdit* filters = nullptr;
    QCheckBox* flag[7] = {};
    QAbstractButton* add = nullptr;
    QAbstractButton* remove = nullptr;
    QAbstractButton* up = nullptr;
    QAbstractButton* down = nullptr;

private:
    void StoreCurrent();
    void ShowTool(int row);
    QLineEdit* Edit(int id);
    QLabel* Label(int id, const char* text, QWidget* buddy);
    QCheckBox* Check(int id, const char* text);
    Reader read;
    Writer write;
    // The tools as stored when the page last read or wrote them, and for
    // each working row the stored row it came from (-1 for a new tool).
    // The page has no shortcut field: the Key page stores tools' shortcuts
    // by name, and Apply takes them from the store rather than writing back
    // the copy read at opening.
    QVector<ToolRecord> stored;
    QVector<int> origin;
    int shown = -1;
    bool filling = false;
    QLabel* filtersLabel = nullptr;
};
