/*
 * Turns clicks, menu choices and dialog input into asynchronous SDK calls, and their answers into
 * table rows and message boxes. A search, log-in or log-out goes out with the callback of its own
 * forwarder, whose lambda emits a signal; a queued connection then brings the answer to a slot on
 * the window's thread. Table rows and the entries of m_terminals share one index, by which the
 * context menu and the double click find their terminal. In the constructor the widgets and the
 * answer connections come first, then zlInit, and only then the first search.
 */
#include "demogui.h"

#include "apiwindow/demochildgui.h"
#include "changepassword.h"
#include "demomessages.h"
#include "demosettings.h"
#include "logindialog.h"
#include "searchplan.h"

#include "errortext/errortext.h"
#include "logmask/logtext.h"
#include "records/login/loginrecords.h"
#include "tarsiccoreasync/tarsiccoreasync.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaType>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

#include <chrono>
#include <thread>

namespace {

// A record from a reply text; text that is not JSON, or a value of the wrong type, stops the
// reading quietly and leaves the rest at its defaults.
template <typename Record> Record readQuietly(const std::string& text)
{
    Record record;
    // The false makes a syntax error come back as a discarded value instead of an exception, so
    // only from_json needs the try block.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded())
        return record;
    try {
        ns::from_json(document, record);
    } catch (const std::exception&) {
    }
    return record;
}

// dump without an indent writes the object on one line. It throws on text that is not UTF-8; what
// QString::toStdString yields is UTF-8.
template <typename Record> std::string compact(const Record& record)
{
    nlohmann::json document;
    ns::to_json(document, record);
    return document.dump();
}

// A debug line about an answer: its secrets masked, its text on one line (a terminal's reply
// can hold anything), as the SDK's log shows answers.
void printAnswer(const char* what, int code, const std::string& text)
{
    qDebug().noquote() << what << code << QString::fromStdString(LogText::answer(text));
}

} // namespace

DemoGUI::DemoGUI(QWidget* parent)
    : QWidget(parent)
    , m_apiWindow(std::make_unique<DemoChildGUI>(nullptr))
    , m_changePasswordWindow(std::make_unique<Changepassword>(nullptr))
    , m_replyForwarder(
          [this](int code, const QString& text) { emit signalsendResponseData(code, text); })
    , m_searchForwarder([this](int code, const QString& text) { emit signalSerch(code, text); })
    , m_loginForwarder([this](int code, const QString& text) { emit signalLogin(code, text); })
    , m_logoutForwarder([this](int code, const QString& text) {
        emit signalDissconnect(code, text.toStdString());
    })
{
    // signalDissconnect carries a std::string over a queued connection, and Qt can store an
    // argument in its event queue only if the type is registered. Without this line the answer to
    // a log-out would never reach its slot.
    qRegisterMetaType<std::string>("std::string");
    buildIpDialog();
    buildRangeIpDialog();
    buildForm();
    // Links on_pushButton_2_clicked and on_specifyRangeIpButton_clicked to the child widgets with
    // those object names, so buildForm has to run before it. The buttons inside the two dialogs
    // are not children of this window and are connected by hand below.
    QMetaObject::connectSlotsByName(this);

    m_tableWidget->setColumnCount(4);
    m_tableWidget->setRowCount(100);
    m_tableWidget->setHorizontalHeaderLabels(
        {QString::fromUtf8(u8"终端名称"), QString::fromUtf8(u8"状态"),
            QString::fromUtf8(u8"终端IP"), QString::fromUtf8(u8"显示屏大小")});
    m_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(this, &DemoGUI::signalsendSN, m_apiWindow.get(), &DemoChildGUI::soltsGetSN);
    // With no connection type given, the slot runs directly when the signal is emitted on the API
    // window's thread and is queued otherwise.
    connect(this, &DemoGUI::signalsendResponseData, m_apiWindow.get(),
        &DemoChildGUI::soltGetResponseData);
    connect(m_tableWidget, &QTableWidget::cellDoubleClicked, this, &DemoGUI::slotsGetIndex);
    connect(
        this, &DemoGUI::signalDissconnect, this, &DemoGUI::slotDissconnect, Qt::QueuedConnection);
    connect(this, &DemoGUI::signalSerch, this, &DemoGUI::slotSerch, Qt::QueuedConnection);
    connect(this, &DemoGUI::signalLogin, this, &DemoGUI::slotLogin, Qt::QueuedConnection);

    const DemoSettings settings = DemoSettings::load();
    TarsicCoreAsync::zlInit(settings.rootDir().c_str(), settings.credentials().c_str());

    connect(m_pushButton, &QPushButton::clicked, this, &DemoGUI::slotClickedSearch);
    connect(m_ipOkButton, &QPushButton::clicked, this, &DemoGUI::on_slotsIp_button_start_clicked);
    connect(m_rangeOkButton, &QPushButton::clicked, this,
        &DemoGUI::on_slotsRange_Ip_button_start_clicked);
    connect(m_ipCancelButton, &QPushButton::clicked, m_ipDialog.get(), &QDialog::close);
    connect(m_rangeCancelButton, &QPushButton::clicked, m_rangeIpDialog.get(), &QDialog::close);

    // Search answers travel through queued connections, so rows appear once the event loop runs,
    // even if the SDK answers before the constructor ends.
    slotClickedSearch();
}

// This body runs while the widget and its signals still exist; the members and then the QWidget
// base go only after it.
DemoGUI::~DemoGUI()
{
    m_replyForwarder.detach();
    m_searchForwarder.detach();
    m_loginForwarder.detach();
    m_logoutForwarder.detach();
}

// The object names are part of the wiring: renaming pushButton_2 here would leave its slot
// unconnected, and the compiler would not notice.
void DemoGUI::buildForm()
{
    setObjectName(QStringLiteral("DemoGUIClass"));
    resize(600, 400);
    setWindowTitle(QStringLiteral("DemoGUI"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    // The expanding spacers in columns 0 and 4 hold the three buttons together in the middle; the
    // table in the next row spans all five columns.
    grid->addItem(new QSpacerItem(245, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    m_pushButton = new QPushButton(QString::fromUtf8(u8"搜索"), this);
    m_pushButton->setObjectName(QStringLiteral("pushButton"));
    grid->addWidget(m_pushButton, 0, 1);
    m_pushButton2 = new QPushButton(QString::fromUtf8(u8"指定IP"), this);
    m_pushButton2->setObjectName(QStringLiteral("pushButton_2"));
    grid->addWidget(m_pushButton2, 0, 2);
    m_specifyRangeIpButton = new QPushButton(QString::fromUtf8(u8"指定范围IP"), this);
    m_specifyRangeIpButton->setObjectName(QStringLiteral("specifyRangeIpButton"));
    grid->addWidget(m_specifyRangeIpButton, 0, 3);
    grid->addItem(new QSpacerItem(244, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    m_tableWidget = new QTableWidget(this);
    m_tableWidget->setObjectName(QStringLiteral("tableWidget"));
    grid->addWidget(m_tableWidget, 1, 0, 1, 5);
}

// The dialog has no Qt parent and belongs to m_ipDialog alone. Label, field and buttons are its
// children, so the raw pointers to them are valid as long as the dialog is. Closing only hides it,
// and the typed text is still there the next time.
void DemoGUI::buildIpDialog()
{
    m_ipDialog = std::make_unique<QDialog>();
    m_ipDialog->resize(250, 70);
    auto* label = new QLabel(QString::fromUtf8(u8"请输入指定IP:"), m_ipDialog.get());
    label->setGeometry(10, 3, 150, 30);
    m_ipEdit = new QLineEdit(m_ipDialog.get());
    m_ipEdit->setGeometry(90, 8, 130, 20);
    m_ipOkButton = new QPushButton(QString::fromUtf8(u8"确定"), m_ipDialog.get());
    m_ipOkButton->move(35, 35);
    m_ipCancelButton = new QPushButton(QString::fromUtf8(u8"取消"), m_ipDialog.get());
    m_ipCancelButton->move(140, 35);
}

void DemoGUI::buildRangeIpDialog()
{
    m_rangeIpDialog = std::make_unique<QDialog>();
    m_rangeIpDialog->resize(250, 100);
    auto* start = new QLabel(QString::fromUtf8(u8"请输入起始IP:"), m_rangeIpDialog.get());
    start->setGeometry(10, 3, 150, 30);
    auto* end = new QLabel(QString::fromUtf8(u8"请输入终止IP:"), m_rangeIpDialog.get());
    end->setGeometry(10, 33, 150, 30);
    m_ipStartEdit = new QLineEdit(m_rangeIpDialog.get());
    m_ipStartEdit->setGeometry(90, 8, 130, 20);
    m_ipEndEdit = new QLineEdit(m_rangeIpDialog.get());
    m_ipEndEdit->setGeometry(90, 38, 130, 20);
    m_rangeOkButton = new QPushButton(QString::fromUtf8(u8"确定"), m_rangeIpDialog.get());
    m_rangeOkButton->move(35, 65);
    m_rangeCancelButton = new QPushButton(QString::fromUtf8(u8"取消"), m_rangeIpDialog.get());
    m_rangeCancelButton->move(140, 65);
}

// The list and the counter are reset together because m_nextRow has to equal the number of entries
// in m_terminals; otherwise a row would lead to another terminal's data. clearContents keeps the
// 100 rows and the headers.
void DemoGUI::startListing()
{
    m_tableWidget->clearContents();
    m_terminals.clear();
    m_nextRow = 0;
}

// Wraps the search forwarder's callback with a pause of one millisecond per answer. The text is
// copied before the pause, with null read as empty, so what is forwarded belongs to this call. The
// wrapper holds the forwarder's callback by value and not the window.
ResultCallback DemoGUI::searchCallback()
{
    ResultCallback forward = m_searchForwarder.callback();
    return [forward](unsigned short code, const char* data) {
        const std::string text = data ? data : "";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        forward(code, text.c_str());
    };
}

void DemoGUI::slotClickedSearch()
{
    startListing();
    // This search takes the forwarder's callback as it is, without the pause of searchCallback.
    TarsicCoreAsync::zlSearchTerminalAsync(m_searchForwarder.callback());
}

void DemoGUI::slotSerch(int code, QString text)
{
    printAnswer("search answer", code, text.toStdString());
    // An answer with an error code adds no entry, so it leaves no gap in the row numbers.
    if (code != 0) {
        DemoMessages::warning(this, text);
        return;
    }
    addTerminalRow(text.toStdString());
}

// Stores the terminal under the index of its table row. Terminals beyond the table's 100 rows are
// kept but not shown: the 101st gets row 100, which is not below rowCount, so the method returns
// after the push_back.
void DemoGUI::addTerminalRow(const std::string& reply)
{
    const auto terminal = readQuietly<ns::SearchResponseData>(reply);
    m_terminals.push_back(terminal);
    const int row = m_nextRow++;
    if (row >= m_tableWidget->rowCount())
        return;
    const QString state
        = terminal.logined ? QString::fromUtf8(u8"已被上位机登录") : QString::fromUtf8(u8"未登录");
    // setItem gives the item to the table, which also deletes an item it replaces.
    m_tableWidget->setItem(
        row, 0, new QTableWidgetItem(QString::fromStdString(terminal.aliasName)));
    m_tableWidget->setItem(row, 1, new QTableWidgetItem(state));
    m_tableWidget->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(terminal.ip)));
    m_tableWidget->setItem(row, 3,
        new QTableWidgetItem(
            QString::number(terminal.width) + "*" + QString::number(terminal.height)));
}

void DemoGUI::contextMenuEvent(QContextMenuEvent* event)
{
    // The event's position is relative to this window, while itemAt wants viewport coordinates,
    // which begin below the header. Without the mapping a click would pick a row further down.
    const QPoint inTable = m_tableWidget->viewport()->mapFrom(this, event->pos());
    QTableWidgetItem* item = m_tableWidget->itemAt(inTable);
    // A cell without an item, such as one in an unfilled row, gives -1; chosenTerminal then
    // returns null and the requests are not sent.
    m_menuRow = item ? item->row() : -1;
    auto* menu = new QMenu(m_tableWidget);
    // show returns at once, so the menu has to delete itself on closing; otherwise every right
    // click would leave one more child of the table behind.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<const char*, void (DemoGUI::*)()> actions[] = {
        {u8"连接", &DemoGUI::slotsConnect},
        {u8"连接system", &DemoGUI::slotsConnectSys},
        {u8"退出", &DemoGUI::slotsQuit},
        {u8"重命名", &DemoGUI::slotsRename},
        {u8"修改密码", &DemoGUI::slotsRepassword},
        {u8"忘记密码", &DemoGUI::slotsForgetPassword},
        {u8"下载运行日志", &DemoGUI::slotsDownload},
    };
    for (const auto& action : actions)
        connect(menu->addAction(QString::fromUtf8(action.first)), &QAction::triggered, this,
            action.second);
    menu->move(event->globalPos());
    menu->show();
}

// The row is checked at each use, since a new search can empty the list while m_menuRow keeps its
// old number. The pointer leads into the vector and is good only until an entry is added or the
// list is cleared, so it must not be stored.
const ns::SearchResponseData* DemoGUI::chosenTerminal() const
{
    if (m_menuRow < 0 || m_menuRow >= static_cast<int>(m_terminals.size()))
        return nullptr;
    return &m_terminals[static_cast<std::size_t>(m_menuRow)];
}

void DemoGUI::login(int loginType)
{
    auto* dialog = new LoginDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Queued, so the request is sent from the event loop after the dialog's click slot has
    // returned, with copies of both texts that do not depend on the dialog.
    connect(
        dialog, &LoginDialog::signalsUserInfo, this,
        [this, loginType](const QString& user, const QString& password) {
            loginSelectedTerminal(user, password, loginType);
        },
        Qt::QueuedConnection);
    // exec runs an event loop of its own, so search answers go on filling the table while the
    // dialog is open.
    dialog->exec();
}

void DemoGUI::slotsConnect()
{
    login(0);
}

void DemoGUI::slotsConnectSys()
{
    login(1);
}

void DemoGUI::loginSelectedTerminal(const QString& user, const QString& password, int loginType)
{
    const ns::SearchResponseData* terminal = chosenTerminal();
    if (!terminal)
        return;
    ns::LoginData request;
    request.sn = terminal->sn;
    request.username = user.toStdString();
    request.password = password.toStdString();
    request.loginType = loginType;
    // The temporary string from compact lives until the end of this statement, which keeps the
    // pointer good for the length of the call.
    TarsicCoreAsync::zlLoginAsync(compact(request).c_str(), m_loginForwarder.callback());
}

void DemoGUI::slotLogin(int code, QString text)
{
    if (code != 0) {
        DemoMessages::notice(
            this, QString::fromUtf8(u8"登录失败 %1 %1").arg(QString::number(code)) + text);
        return;
    }
    const auto reply = readQuietly<ns::LoginReplyData>(text.toStdString());
    // A terminal past the last table row has no cell to mark. The second test of logined below
    // keeps such a success from being reported as a failed log-in.
    if (reply.logined && m_menuRow >= 0 && m_menuRow < m_tableWidget->rowCount())
        m_tableWidget->setItem(
            m_menuRow, 1, new QTableWidgetItem(QString::fromUtf8(u8"登录成功!!!")));
    else if (!reply.logined)
        DemoMessages::notice(this, QString::fromUtf8(u8"请求成功，但登录失败"));
}

void DemoGUI::slotsQuit()
{
    const ns::SearchResponseData* terminal = chosenTerminal();
    if (!terminal)
        return;
    ns::DissConnectData request;
    request.sn = terminal->sn;
    request.loginType = 1;
    TarsicCoreAsync::zlLogoutAsync(compact(request).c_str(), m_logoutForwarder.callback());
}

// On an error the terminal's or the SDK's own text is shown; on code 0 the text is ignored and a
// fixed message appears.
void DemoGUI::slotDissconnect(int code, std::string text)
{
    DemoMessages::notice(
        this, code != 0 ? QString::fromStdString(text) : QString::fromUtf8(u8"已退出"));
}

void DemoGUI::slotsRename() { }

void DemoGUI::slotsForgetPassword() { }

void DemoGUI::slotsDownload() { }

void DemoGUI::slotsRepassword()
{
    m_changePasswordWindow->show();
    // Each opening replaces the handler of the last one. The handler looks up the chosen terminal
    // when it is called, not when the window opens.
    m_changePasswordWindow->setPasswordChangeHandler(
        [this](std::string oldPassword, std::string newPassword) {
            changeSelectedPassword(oldPassword, newPassword);
        });
}

// The user name is fixed to admin. The callback captures nothing, so it needs no forwarder and may
// run after the window has gone; the answer goes to the debug output and to no message box.
void DemoGUI::changeSelectedPassword(const std::string& oldPassword, const std::string& newPassword)
{
    const ns::SearchResponseData* terminal = chosenTerminal();
    if (!terminal)
        return;
    ns::ChangePasswordWithSN request;
    request.sn = terminal->sn;
    request.reSetInfo.username = "admin";
    request.reSetInfo.password = oldPassword;
    request.reSetInfo.newPassword = newPassword;
    TarsicCoreAsync::zlChangePassWordAsync(
        compact(request).c_str(), [](unsigned short code, const char* data) {
            printAnswer("password change answer", code, data ? data : "");
        });
}

// A double click on an unfilled row still opens the API window, but leaves its terminal and
// request handler as they were.
void DemoGUI::slotsGetIndex(int row, int column)
{
    m_apiWindow->show();
    if (row < 0 || row >= static_cast<int>(m_terminals.size()))
        return;
    emit signalsendSN(QString::fromStdString(m_terminals[static_cast<std::size_t>(row)].sn));
    m_apiWindow->setRequestHandler([this](const std::string& apiName, const std::string& request) {
        dispatchApiRequest(apiName, request);
    });
}

// The same forwarder serves both outcomes: it goes to the dispatcher, and when the row has no
// static it is called here with ERR_COMMON, so the API window gets an answer either way.
void DemoGUI::dispatchApiRequest(const std::string& apiName, const std::string& request)
{
    ResultCallback forwarder = m_replyForwarder.callback();
    if (m_dispatcher.dispatch(apiName, request, forwarder) == ApiDispatcher::Outcome::NoStatic) {
        const std::string text
            = m_dispatcher.row(apiName)->staticName + " is not part of this build of the SDK yet";
        forwarder(ERR_COMMON, text.c_str());
    }
}

// Connected by its name through connectSlotsByName, so there is no connect call for it.
void DemoGUI::on_pushButton_2_clicked()
{
    m_ipDialog->show();
}

void DemoGUI::on_specifyRangeIpButton_clicked()
{
    m_rangeIpDialog->show();
}

// The list is emptied before the field is judged, so a refused entry also leaves an empty table.
void DemoGUI::on_slotsIp_button_start_clicked()
{
    startListing();
    m_ipDialog->close();
    const SearchPlan plan = planSingleSearch(m_ipEdit->text());
    if (plan.kind == SearchPlan::Kind::Refused) {
        DemoMessages::notice(this, plan.message);
        return;
    }
    TarsicCoreAsync::zlSearchAppointIpAsync(plan.request.c_str(), searchCallback());
}

void DemoGUI::on_slotsRange_Ip_button_start_clicked()
{
    startListing();
    m_rangeIpDialog->close();
    // Two fields that name the same address come back as SingleAddress and take the same SDK call
    // as the other dialog.
    const SearchPlan plan = planRangeSearch(m_ipStartEdit->text(), m_ipEndEdit->text());
    if (plan.kind == SearchPlan::Kind::Refused)
        DemoMessages::notice(this, plan.message);
    else if (plan.kind == SearchPlan::Kind::SingleAddress)
        TarsicCoreAsync::zlSearchAppointIpAsync(plan.request.c_str(), searchCallback());
    else
        TarsicCoreAsync::zlSearchRangeIpAsync(plan.request.c_str(), searchCallback());
}
