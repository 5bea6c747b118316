/*
 * Builds the form in code and reports what was typed through one signal. The log-in button emits
 * the signal and then closes the dialog; the cancel button only closes it, so a listener hears
 * nothing of a cancelled log-in.
 */
#include "logindialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    resize(290, 162);
    m_btnLogin = new QPushButton(QString::fromUtf8(u8"登录"), this);
    m_btnLogin->setObjectName(QStringLiteral("btnLogin"));
    m_btnLogin->setGeometry(60, 110, 75, 23);
    m_btnCancel = new QPushButton(QString::fromUtf8(u8"取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setGeometry(160, 110, 75, 23);
    // The grid lays out this inner widget only; the two buttons are outside it and keep their
    // fixed positions.
    auto* layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(60, 30, 181, 70);
    auto* grid = new QGridLayout(layoutWidget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(10);
    grid->setContentsMargins(10, 10, 10, 10);
    auto* label = new QLabel(QString::fromUtf8(u8"用户名"), layoutWidget);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, 0, 0);
    // The preset name can be overwritten; the password field starts empty.
    m_editUserName = new QLineEdit(QStringLiteral("admin"), layoutWidget);
    m_editUserName->setObjectName(QStringLiteral("editUserName"));
    grid->addWidget(m_editUserName, 0, 1);
    auto* label2 = new QLabel(QString::fromUtf8(u8"密  码"), layoutWidget);
    label2->setObjectName(QStringLiteral("label_2"));
    label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label2, 1, 0);
    m_editPassword = new QLineEdit(layoutWidget);
    m_editPassword->setObjectName(QStringLiteral("editPassword"));
    // Shows dots or stars on the screen, while text() still returns the typed characters.
    m_editPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_editPassword, 1, 1);
    setWindowTitle(QStringLiteral("login"));
    connect(m_btnLogin, &QPushButton::clicked, this, &LoginDialog::slotsLoginClicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &LoginDialog::slotsCancelClicked);
}

void LoginDialog::slotsLoginClicked()
{
    // Both texts are read before close, while the fields surely exist. Empty fields are sent as
    // they are, without a check here.
    emit signalsUserInfo(m_editUserName->text(), m_editPassword->text());
    close();
}

void LoginDialog::slotsCancelClicked()
{
    // Closing a dialog that runs in exec also ends that call.
    close();
}
