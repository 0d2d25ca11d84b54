/*
 * Sets the default locale, then tries two folders in turn for Qt's translation file and stops at
 * the first that loads.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pennaro {

bool installChineseTranslations(QCoreApplication& app)
{
    const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    QLocale::setDefault(taiwan);
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath), besideProgram};
    for (const QString& folder : folders) {
        // The application owns an installed translator, which must outlive this call; one that
        // fails to load is deleted at once.
        auto* translator = new QTranslator(&app);
        if (translator->load(taiwan, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace pennaro
