/*
 * Declares a modal-capable form that hands its input over by signal, so it needs to know nothing
 * of terminals or of the SDK.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the user name ("admin" at start) and the password before a log-in.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    QLineEdit* userNameEdit() const { return m_editUserName; }
    QLineEdit* passwordEdit() const { return m_editPassword; }
    QPushButton* loginButton() const { return m_btnLogin; }
    QPushButton* cancelButton() const { return m_btnCancel; }

signals:
    // Emitted on the log-in button alone; a receiver on a queued connection gets its own copies of
    // the texts.
    void signalsUserInfo(QString user, QString password);

private slots:
    void slotsLoginClicked();
    void slotsCancelClicked();

private:
    QPushButton* m_btnLogin = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLineEdit* m_editUserName = nullptr;
    QLineEdit* m_editPassword = nullptr;
};
