#pragma once
// The two dialogs of the Template pane.
//
// CAddTempGroupDialog asks for a group name and creates the group. Blanks and
// tabs at both ends are dropped; an empty name keeps the dialog open; a name
// longer than 29 characters is refused with a message. A statement that fails
// (the name is no SQL identifier, or the table exists) has already been
// reported by ExecuteStatement; the dialog still closes with Accepted so the
// pane reloads its list.
//
// CEditTempDialog adds or edits one template: a Separator box, the name (at
// most 29 characters) and the content (at most 2047 characters, stored with
// CR LF line ends). An empty name without Separator, or a content that is too
// long, keeps the dialog open with a message. OK runs AddEntry or UpdateEntry
// and closes with Accepted, also when the statement failed.
//
// Tests answer the dialogs through templateDialogHook: when set, Run() calls
// it instead of showing the dialog modally.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class TemplateStore;

// Called instead of exec(); returns the dialog's result.
extern std::function<int(QDialog* dialog)> templateDialogHook;

class CAddTempGroupDialog : public QDialog {
    Q_OBJECT
public:
    CAddTempGroupDialog(TemplateStore& store, QWidget* parent);
    int Run();
    // The name handed back to the pane after OK.
    QString GroupName() const { return groupName; }
    QLineEdit* NameField() const { return nameEdit; }

public slots:
    void OnOk();

private:
    TemplateStore& store;
    QLineEdit* nameEdit = nullptr;
    QString groupName;
};

class CEditTempDialog : public QDialog {
    Q_OBJECT
public:
    // Add mode: id < 0, `initialContent` goes into the content field.
    // Edit mode: id >= 0, the entry is read from the store.
    CEditTempDialog(TemplateStore& store, const QString& group, long long id, const QString& initialContent,
                    QWidget* parent);
    int Run();
    bool IsAddMode() const { return id < 0; }
    QCheckBox* SeparatorBox() const { return separator; }
    QLineEdit* NameField() const { return nameEdit; }
    QPlainTextEdit* ContentField() const { return contentEdit; }

public slots:
    void OnOk();

private:
    void UpdateEnabled();
    TemplateStore& store;
    QString group;
    long long id;
    QCheckBox* separator = nullptr;
    QLineEdit* nameEdit = nullptr;
    QPlainTextEdit* contentEdit = nullptr;
};
