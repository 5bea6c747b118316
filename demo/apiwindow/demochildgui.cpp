/*
 * Builds the API test window and links its controls into a chain. Choosing a module refills the
 * operation list, and that list's index change loads a sample request into the editor. The button
 * passes the operation name and the edited text to the installed handler. A reply comes back
 * through a separate slot into the read-only pane, so nothing here waits for the answer.
 */
#include "demochildgui.h"

#include "apicatalogue.h"
#include "samplerequests.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The expanding width takes up a row's slack, pushing the label left and the control right. The
// item has no owner until it is added to a layout.
QSpacerItem* spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Created without a parent: the caller must add it to another layout, which then owns it.
QHBoxLayout* row(const char* name)
{
    auto* layout = new QHBoxLayout();
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(6);
    return layout;
}

QLabel* label(const char* name, const char* text, QWidget* parent)
{
    auto* widget = new QLabel(QString::fromUtf8(text), parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QStringList names(const std::vector<std::string>& list)
{
    QStringList result;
    for (const std::string& name : list)
        result << QString::fromStdString(name);
    return result;
}

} // namespace

DemoChildGUI::DemoChildGUI(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DemoChildGUIClass"));
    resize(575, 445);
    setWindowTitle(QStringLiteral("DemoChildGUI"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto* moduleRow = row("horizontalLayout_4");
    moduleRow->addWidget(label("label_5", u8"接口模块", this));
    moduleRow->addItem(spacer());
    m_comboBoxApiModule = new QComboBox(this);
    m_comboBoxApiModule->setObjectName(QStringLiteral("comboBox_APIModule"));
    m_comboBoxApiModule->setMinimumSize(400, 30);
    m_comboBoxApiModule->setMaximumSize(16777215, 16777215);
    moduleRow->addWidget(m_comboBoxApiModule);
    grid->addLayout(moduleRow, 0, 0);

    auto* nameRow = row("horizontalLayout");
    nameRow->addWidget(label("label", u8"接口名称", this));
    nameRow->addItem(spacer());
    m_comboBoxApiName = new QComboBox(this);
    m_comboBoxApiName->setObjectName(QStringLiteral("comboBox_APIName"));
    m_comboBoxApiName->setMinimumSize(400, 30);
    nameRow->addWidget(m_comboBoxApiName);
    grid->addLayout(nameRow, 1, 0);

    auto* snRow = row("horizontalLayout_3");
    snRow->addWidget(label("label_4", "sn", this));
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setMaximumSize(16777215, 16777215);
    snRow->addWidget(m_lineEdit);
    grid->addLayout(snRow, 2, 0);

    auto* parameterRow = row("horizontalLayout_2");
    parameterRow->addWidget(label("label_2", u8"参数", this));
    parameterRow->addItem(spacer());
    grid->addLayout(parameterRow, 3, 0);

    m_textEdit2 = new QTextEdit(this);
    m_textEdit2->setObjectName(QStringLiteral("textEdit_2"));
    // Pasted text loses its formatting, so the editor shows just what is sent as the request.
    m_textEdit2->setAcceptRichText(false);
    grid->addWidget(m_textEdit2, 4, 0);

    auto* replyBox = new QVBoxLayout();
    replyBox->setObjectName(QStringLiteral("verticalLayout_2"));
    replyBox->setSpacing(6);
    auto* replyRow = row("horizontalLayout_7");
    replyRow->addWidget(label("label_3", u8"接口返回数据", this));
    replyRow->addItem(spacer());
    m_pushButton = new QPushButton(QString::fromUtf8(u8"请求"), this);
    m_pushButton->setObjectName(QStringLiteral("pushButton"));
    replyRow->addWidget(m_pushButton);
    replyBox->addLayout(replyRow);
    m_textEdit = new QTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setReadOnly(true);
    m_textEdit->setAcceptRichText(false);
    replyBox->addWidget(m_textEdit);
    grid->addLayout(replyBox, 5, 0);

    // Changing window flags hides a widget already on screen, so this belongs here, before the
    // window is first shown.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    connect(m_pushButton, &QPushButton::clicked, this, &DemoChildGUI::soltsGetInfo);
    connect(m_comboBoxApiModule, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &DemoChildGUI::slotsChangeAPI);
    // The name's text form: the text of the current entry ("" while the list is empty).
    connect(m_comboBoxApiName, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { slotsSetRequestData(m_comboBoxApiName->itemText(index)); });
    // The styled delegate makes the list views honour the ::item height in the style sheet, which
    // a combo box's default delegate may ignore.
    for (QComboBox* list : {m_comboBoxApiModule, m_comboBoxApiName}) {
        list->setItemDelegate(new QStyledItemDelegate(list));
        list->setStyleSheet(
            QStringLiteral("QComboBox QAbstractItemView::item {min-height: 25px;}"));
    }
    QStringList labels;
    for (const ApiModule& module : apiModules())
        labels << QString::fromStdString(module.label);
    // Must follow the connects: adding to an empty combo box selects entry 0, and that signal
    // fills the operation list and the first sample. Labels keep the order of apiModules(), since
    // slotsChangeAPI uses the combo index as the module index.
    m_comboBoxApiModule->addItems(labels);
}

DemoChildGUI::~DemoChildGUI()
{
    m_requestHandler = nullptr;
}

// Replaces any earlier handler; an empty one makes the button do nothing.
void DemoChildGUI::setRequestHandler(ApiRequestHandler handler)
{
    m_requestHandler = std::move(handler);
}

void DemoChildGUI::slotsChangeAPI(int index)
{
    const auto& modules = apiModules();
    // A combo box reports -1 when it has no current entry; the operation list then stays as it is.
    if (index < 0 || index >= static_cast<int>(modules.size()))
        return;
    // Clearing emits index -1, so slotsSetRequestData first runs with an empty name. Adding the
    // new names then selects entry 0 and runs it again with a real one.
    m_comboBoxApiName->clear();
    m_comboBoxApiName->addItems(names(modules[static_cast<std::size_t>(index)].apiNames));
}

void DemoChildGUI::slotsSetRequestData(QString apiName)
{
    // The old reply belongs to the previous operation, so it goes even when no sample is found;
    // the request editor is overwritten only by a found sample.
    m_textEdit->clear();
    const auto sample = sampleRequestFor(apiName.toStdString());
    if (sample)
        m_textEdit2->setPlainText(QString::fromStdString(*sample));
}

void DemoChildGUI::soltsGetInfo()
{
    const std::string apiName = m_comboBoxApiName->currentText().toStdString();
    const std::string request = m_textEdit2->toPlainText().toStdString();
    if (m_requestHandler)
        m_requestHandler(apiName, request);
}

void DemoChildGUI::soltGetResponseData(int code, QString data)
{
    // Laying out megabytes of text would hold the window for seconds: a long reply is shown up
    // to a limit, with the count of what is left out.
    constexpr int shownLimit = 256 * 1024;
    // The size counts UTF-16 units: for 300000, the first 262144 are kept and the note reports
    // 37856. The arg() call applies to the note alone, so a "%1" inside the reply is left
    // untouched.
    if (data.size() > shownLimit)
        data = data.left(shownLimit)
            + QString::fromUtf8(u8"\n… (%1 more characters not shown)")
                  .arg(data.size() - shownLimit);
    m_textEdit->clear();
    m_textEdit->setPlainText(QString::number(code));
    m_textEdit->append(data);
}

// Only displays the sn; soltsGetInfo sends the editor's text without merging this field into it.
void DemoChildGUI::soltsGetSN(QString sn)
{
    m_lineEdit->setText(sn);
}
