// Settings files edited by hand or passed around: every read gives a value of at most 2047
// characters, and a write puts its key in place so that it reads back.
#include "core/inifile.h"
#include "fuzzsupport.h"

#include <QStringList>

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("tolvex.ini"), fuzz::bytes(data, size));
    IniFile ini(path);
    const QStringList keys = {QStringLiteral("GameInstallDir"), QStringLiteral("Caption"),
                              QStringLiteral("Message"), QStringLiteral("Icon")};
    for (const QString& section : {QStringLiteral("Path"), QStringLiteral("SFX")})
        for (const QString& key : keys)
            fuzz::require(ini.readString(section, key, QStringLiteral("default")).size() <=
                              IniFile::kMaxValueLength,
                          "read at most 2047 characters");

    // The value comes from the input too, so that odd values meet odd files: printable text
    // without blanks around it or quotes, as the dialogs store it.
    QString value;
    for (char c : fuzz::bytes(data, std::min<size_t>(size, 40)))
        if (uchar(c) >= 0x20 && c != '"' && c != '\'')
            value += QLatin1Char(c);
    value = value.trimmed();
    ini.writeString(QStringLiteral("SFX"), QStringLiteral("Caption"), value);
    fuzz::require(ini.readString(QStringLiteral("SFX"), QStringLiteral("Caption"), QString()) ==
                      value,
                  "a written value reads back");
    ini.writeString(QStringLiteral("Path"), QStringLiteral("DefaultMapDir"),
                    QStringLiteral("/games/q2"));
    fuzz::require(ini.readString(QStringLiteral("SFX"), QStringLiteral("Caption"), QString()) ==
                      value,
                  "a write to another section leaves the value");
    return 0;
}
