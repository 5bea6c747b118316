/*
 * Lays out a form with two masked input fields and a confirm button, and hands both texts to a
 * handler when the button is clicked. The constructor builds the widgets and connects the button;
 * the handler is set separately and may be absent, in which case a click only shows the notice.
 */
#include "changepassword.h"

#include "demomessages.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

Changepassword::Changepassword(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ChangepasswordClass"));
    resize(348, 143);
    setWindowTitle(QStringLiteral("Changepassword"));
    // Passing this installs the grid as the widget's layout; the nested layouts join it through
    // addLayout().
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    // Takes up spare height, so the fields and the button stay at the bottom when the window
    // grows.
    outer->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    auto* label = new QLabel(QString::fromUtf8(u8"原密码"), this);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setEchoMode(QLineEdit::Password);
    row->addWidget(m_lineEdit);
    outer->addLayout(row, 1, 0, 1, 2);
    outer->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    auto* label2 = new QLabel(QString::fromUtf8(u8"新密码"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 0, 0);
    m_lineEdit2 = new QLineEdit(this);
    m_lineEdit2->setObjectName(QStringLiteral("lineEdit_2"));
    m_lineEdit2->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_lineEdit2, 0, 1);
    outer->addLayout(grid, 3, 0, 1, 2);
    // Takes up spare width in column 0, which keeps the button at the right; the field rows span
    // both columns.
    outer->addItem(new QSpacerItem(246, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 4, 0);
    m_pushButton = new QPushButton(QString::fromUtf8(u8"确认修改"), this);
    m_pushButton->setObjectName(QStringLiteral("pushButton"));
    outer->addWidget(m_pushButton, 4, 1);
    connect(m_pushButton, &QPushButton::clicked, this, &Changepassword::slotClickedSure);
}

void Changepassword::setPasswordChangeHandler(PasswordChangeHandler handler)
{
    m_passwordChangeHandler = std::move(handler);
}

void Changepassword::slotClickedSure()
{
    // Both texts are read before the notice, so the handler gets what the fields held at the
    // click. Empty fields arrive as empty strings.
    const QString oldPassword = m_lineEdit->text();
    const QString newPassword = m_lineEdit2->text();
    DemoMessages::notice(this, QString::fromUtf8(u8"修改密码 测试"));
    // Calling an empty std::function would throw. The texts are passed as UTF-8.
    if (m_passwordChangeHandler)
        m_passwordChangeHandler(oldPassword.toStdString(), newPassword.toStdString());
}
