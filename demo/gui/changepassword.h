/*
 * Holds the two password fields, the button and one stored callback; what is done with the
 * passwords is left to whoever sets that callback.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

// The change-password window: hands the old and the new password (UTF-8) to its handler.
class Changepassword : public QWidget {
    Q_OBJECT
public:
    using PasswordChangeHandler
        = std::function<void(std::string oldPassword, std::string newPassword)>;

    explicit Changepassword(QWidget* parent = nullptr);
    void setPasswordChangeHandler(PasswordChangeHandler handler);

    QLineEdit* oldPasswordEdit() const { return m_lineEdit; }
    QLineEdit* newPasswordEdit() const { return m_lineEdit2; }
    QPushButton* sureButton() const { return m_pushButton; }

private slots:
    void slotClickedSure();

private:
    QLineEdit* m_lineEdit = nullptr;
    QLineEdit* m_lineEdit2 = nullptr;
    QPushButton* m_pushButton = nullptr;
    // Empty until setPasswordChangeHandler is called; calling an empty std::function throws
    // std::bad_function_call.
    PasswordChangeHandler m_passwordChangeHandler;
};
