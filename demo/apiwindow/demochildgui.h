#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The API test window: a module list, its API names, the terminal's serial number, the request
// (a sample when a name is chosen) and the latest reply. The request button hands the API name
// and the request text to the request handler; the window itself calls no SDK function.
class DemoChildGUI : public QWidget {
    Q_OBJECT
public:
    using ApiRequestHandler
        = std::function<void(const std::string& apiName, const std::string& request)>;

    explicit DemoChildGUI(QWidget* parent = nullptr);
    ~DemoChildGUI() override;

    void setRequestHandler(ApiRequestHandler handler);

    // For tests and screenshots.
    QComboBox* moduleList() const { return m_comboBoxApiModule; }
    QComboBox* apiList() const { return m_comboBoxApiName; }
    QLineEdit* snField() const { return m_lineEdit; }
    QTextEdit* requestArea() const { return m_textEdit2; }
    QTextEdit* replyArea() const { return m_textEdit; }
    QPushButton* requestButton() const { return m_pushButton; }

public slots:
    void soltsGetSN(QString sn);
    void soltGetResponseData(int code, QString data);

private slots:
    void soltsGetInfo();
    void slotsChangeAPI(int index);
    void slotsSetRequestData(QString apiName);

private:
    QComboBox* m_comboBoxApiModule = nullptr;
    QComboBox* m_comboBoxApiName = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QTextEdit* m_textEdit2 = nullptr;
    QTextEdit* m_textEdit = nullptr;
    QPushButton* m_pushButton = nullptr;
    ApiRequestHandler m_requestHandler;
};
