#pragma once

#include "dispatch/apidispatcher.h"
#include "dispatch/resultforwarder.h"

#include "records/search/searchrecords.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class Changepassword;
class DemoChildGUI;
class QDialog;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The demo's main window: finds terminals (broadcast at start and on "搜索", one address or a
// range through the two dialogs), lists them, logs in and out and changes passwords from the
// context menu, and opens the API test window for a terminal on a double click. SDK callbacks
// only copy their text and emit a signal; the slots do the widget work on the window thread.
class DemoGUI : public QWidget {
    Q_OBJECT
public:
    explicit DemoGUI(QWidget* parent = nullptr);
    ~DemoGUI() override;

    // Calls the static of the API name's row with the request text and a new forwarder.
    void dispatchApiRequest(const std::string& apiName, const std::string& request);

    // For tests and screenshots.
    QTableWidget* table() const { return m_tableWidget; }
    DemoChildGUI* apiWindow() const { return m_apiWindow.get(); }
    Changepassword* changePasswordWindow() const { return m_changePasswordWindow.get(); }
    QDialog* ipDialog() const { return m_ipDialog.get(); }
    QDialog* rangeIpDialog() const { return m_rangeIpDialog.get(); }
    QLineEdit* ipEdit() const { return m_ipEdit; }
    QLineEdit* ipStartEdit() const { return m_ipStartEdit; }
    QLineEdit* ipEndEdit() const { return m_ipEndEdit; }
    const std::vector<ns::SearchResponseData>& terminals() const { return m_terminals; }
    void chooseRow(int row) { m_menuRow = row; }
    // The log-in of the chosen row with these credentials (what the login dialog leads to).
    void loginSelectedTerminal(const QString& user, const QString& password, int loginType);
    void changeSelectedPassword(const std::string& oldPassword, const std::string& newPassword);

signals:
    void signalsendSN(QString sn);
    void signalsendResponseData(int code, QString text);
    void signalDissconnect(int code, std::string text);
    void signalSerch(int code, QString text);
    void signalLogin(int code, QString text);

public slots:
    void slotsGetIndex(int row, int column);
    void slotsConnect();
    void slotsConnectSys();
    void slotsQuit();
    void slotsRename();
    void slotsRepassword();
    void slotsForgetPassword();
    void slotsDownload();
    void slotClickedSearch();
    void on_pushButton_2_clicked();
    void on_slotsIp_button_start_clicked();
    void on_specifyRangeIpButton_clicked();
    void on_slotsRange_Ip_button_start_clicked();

private slots:
    void slotDissconnect(int code, std::string text);
    void slotSerch(int code, QString text);
    void slotLogin(int code, QString text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildIpDialog();
    void buildRangeIpDialog();
    void buildForm();
    void startListing();
    void addTerminalRow(const std::string& reply);
    void login(int loginType);
    const ns::SearchResponseData* chosenTerminal() const;
    ResultCallback searchCallback();

    std::unique_ptr<QDialog> m_ipDialog;
    QLineEdit* m_ipEdit = nullptr;
    QPushButton* m_ipOkButton = nullptr;
    QPushButton* m_ipCancelButton = nullptr;
    std::unique_ptr<QDialog> m_rangeIpDialog;
    QLineEdit* m_ipStartEdit = nullptr;
    QLineEdit* m_ipEndEdit = nullptr;
    QPushButton* m_rangeOkButton = nullptr;
    QPushButton* m_rangeCancelButton = nullptr;
    QPushButton* m_pushButton = nullptr;
    QPushButton* m_pushButton2 = nullptr;
    QPushButton* m_specifyRangeIpButton = nullptr;
    QTableWidget* m_tableWidget = nullptr;
    std::unique_ptr<DemoChildGUI> m_apiWindow;
    std::unique_ptr<Changepassword> m_changePasswordWindow;
    std::vector<ns::SearchResponseData> m_terminals;
    int m_nextRow = 0;
    int m_menuRow = 0;
    ApiDispatcher m_dispatcher;
    // Every SDK callback of this window posts through one of these; the destructor detaches
    // them first, so that late callbacks of the SDK find no window.
    ResultForwarder m_replyForwarder; // signalsendResponseData
    ResultForwarder m_searchForwarder; // signalSerch
    ResultForwarder m_loginForwarder; // signalLogin
    ResultForwarder m_logoutForwarder; // signalDissconnect
};
