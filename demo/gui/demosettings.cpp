/*
 * Settles each setting by falling through its sources: for the root the environment, the file,
 * then a folder under home; for each credential the file, then a built-in text.
 */
#include "demosettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

DemoSettings DemoSettings::load()
{
    QString path = qEnvironmentVariable("TARSIC_DEMO_SETTINGS");
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/config/demo.json");
    QJsonObject values;
    QFile file(path);
    // A missing file or broken JSON leaves values empty, so every lookup below falls back.
    if (file.open(QIODevice::ReadOnly))
        values = QJsonDocument::fromJson(file.readAll()).object();

    DemoSettings settings;
    QString root = qEnvironmentVariable("TARSIC_DEMO_ROOT");
    if (root.isEmpty())
        root = values.value(QStringLiteral("rootDir")).toString();
    if (root.isEmpty()) {
        const QString home = QDir::homePath();
        root = (home.isEmpty() || home == QStringLiteral("/") ? QDir::currentPath() : home)
            + QStringLiteral("/tarsiccore");
    }
    settings.m_rootDir = QDir::fromNativeSeparators(root).toStdString();

    // An absent, empty or non-string value gives the fallback.
    auto text = [&](const char* key, const char* fallback) {
        const QString value = values.value(QLatin1String(key)).toString();
        return (value.isEmpty() ? QString::fromUtf8(fallback) : value).toStdString();
    };
    // Written by hand: the key order is part of the text.
    auto quoted = [](const std::string& value) { return nlohmann::json(value).dump(); };
    // nlohmann::json sorts its keys and would put email before phone; only the values go through
    // dump, which adds the quotes and escapes.
    settings.m_credentials = "{\"company\":" + quoted(text("company", "Example Display Co."))
        + ",\"phone\":" + quoted(text("phone", "+00 000 0000"))
        + ",\"email\":" + quoted(text("email", "demo@example.invalid")) + "}";
    return settings;
}
