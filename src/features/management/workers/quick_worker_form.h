#pragma once

// The quick worker form of the editor page, in its two shapes: the full form (identity number,
// name, dates, factory and recruiter, further details) and, when an existing worker is edited
// under `branch_contact`, the contact fields the ERP sent, of which only the changed ones go.
// A save whose body is unchanged repeats its idempotency key; any change makes a new one.

#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "features/management/workers/worker_cccd_photo.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/sheets/choice_list.h"

#include <QCoroTask>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace vudar {

class ErpManagementApi;

// One drop-down of the form over (id, label) choices.
class ManagementWorkerFormChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the quick worker form")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(vudar::widgets::ChoiceListModel *options READ options NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)

public:
    ManagementWorkerFormChoice(QString key, QString label, QObject *parent);

    QString key() const { return m_key; }
    QString label() const { return m_label; }
    widgets::ChoiceListModel *options() const { return m_model; }
    int currentIndex() const;
    bool enabled() const { return m_enabled; }
    const QList<widgets::Choice> &choices() const { return m_choices; }

    void setChoices(QList<widgets::Choice> choices, const QString &value, bool enabled);
    Q_INVOKABLE void select(int index);

signals:
    void changed();
    void picturesChanged();
    void chosen(const QString &value);

private:
    QString m_key;
    QString m_label;
    QList<widgets::Choice> m_choices;
    QString m_value;
    bool m_enabled = true;
    widgets::ChoiceListModel *m_model = nullptr;
};

class ManagementQuickWorkerForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the worker editor")
    Q_PROPERTY(bool contactOnly READ contactOnly CONSTANT)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QStringList contactKeys READ contactKeys CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *fullName READ fullName CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *cccd READ cccd CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *phone READ phone CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *permanentAddress READ permanentAddress CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *issuePlace READ issuePlace CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *badge READ badge CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *note READ note CONSTANT)
    Q_PROPERTY(vudar::ManagementWorkerFormChoice *gender READ gender CONSTANT)
    Q_PROPERTY(vudar::ManagementWorkerFormChoice *company READ company CONSTANT)
    Q_PROPERTY(vudar::ManagementWorkerFormChoice *recruiter READ recruiter CONSTANT)
    Q_PROPERTY(int valuesSerial READ valuesSerial NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool duplicateShown READ duplicateShown NOTIFY changed)
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
    Q_PROPERTY(QString frontStatus READ frontStatus NOTIFY changed)
    Q_PROPERTY(QString backStatus READ backStatus NOTIFY changed)
    // A side's tile picture: the new photo held, else the stored one once it arrived; null for none.
    Q_PROPERTY(QImage frontPicture READ frontPicture NOTIFY picturesChanged)
    Q_PROPERTY(QImage backPicture READ backPicture NOTIFY picturesChanged)
    // The side's picture is bytes that cannot be shown.
    Q_PROPERTY(bool frontBroken READ frontBroken NOTIFY picturesChanged)
    Q_PROPERTY(bool backBroken READ backBroken NOTIFY picturesChanged)

public:
    static constexpr qint64 maxPhotoBytes = 2'097'152;

    struct Hooks {
        std::function<bool()> isCurrent;
        std::function<void()> onReload;
        // Closes the editor page with the saved worker's id.
        std::function<void(qint64)> onSaved;
        std::function<void(qint64)> openWorker;
        std::function<QString()> today;
        // A card side taken with the camera or picked from the gallery, then cropped, labelled
        // "mặt trước" or "mặt sau"; none when cancelled.
        std::function<QCoro::Task<std::optional<QByteArray>>(WorkerCccdSource source, QString side)> pickPhoto;
        // The held photo of a side cropped again; none when the crop page is left.
        std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray bytes, QString side)> cropPhoto;
        // The photo sheet: the chosen row's value, none when it is dismissed.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QList<widgets::Choice> rows)> choose;
        // After a pick: whether its photo may be kept (the window back within 8 s, the form current).
        std::function<QCoro::Task<bool>()> verifyPhotoReturn;
        // The form still stands for a pick's photo, though a return to the window moved the revision.
        std::function<bool()> photoCurrent;
    };

    ManagementQuickWorkerForm(std::shared_ptr<ErpManagementApi> api, AuthSessionPtr session, std::optional<qint64> workerId,
                              boost::json::object form, Hooks hooks, QObject *parent = nullptr);
    ~ManagementQuickWorkerForm() override;

    bool contactOnly() const { return m_contactOnly; }
    bool editing() const { return m_workerId.has_value(); }
    QStringList contactKeys() const { return m_contactKeys; }
    widgets::FormField *fullName() const { return m_text.value(QStringLiteral("full_name")); }
    widgets::FormField *cccd() const { return m_text.value(QStringLiteral("cccd")); }
    widgets::FormField *phone() const { return m_text.value(QStringLiteral("phone")); }
    widgets::FormField *permanentAddress() const { return m_text.value(QStringLiteral("permanent_address")); }
    widgets::FormField *issuePlace() const { return m_text.value(QStringLiteral("issue_place")); }
    widgets::FormField *badge() const { return m_text.value(QStringLiteral("factory_badge_code")); }
    widgets::FormField *note() const { return m_text.value(QStringLiteral("note")); }
    ManagementWorkerFormChoice *gender() const { return m_gender; }
    ManagementWorkerFormChoice *company() const { return m_company; }
    ManagementWorkerFormChoice *recruiter() const { return m_recruiter; }
    int valuesSerial() const { return m_serial; }
    QString error() const { return m_error; }
    bool duplicateShown() const { return m_duplicateWorkerId.has_value(); }
    bool stale() const { return m_stale; }
    bool saving() const { return m_saving; }
    bool saveEnabled() const { return !m_saving && !m_photoBusy && !m_stale; }
    QString frontStatus() const { return photoStatus(QStringLiteral("front")); }
    QString backStatus() const { return photoStatus(QStringLiteral("back")); }
    QImage frontPicture() const { return m_pictures.value(QStringLiteral("front")).image; }
    QImage backPicture() const { return m_pictures.value(QStringLiteral("back")).image; }
    bool frontBroken() const { return m_pictures.value(QStringLiteral("front")).broken; }
    bool backBroken() const { return m_pictures.value(QStringLiteral("back")).broken; }

    // The field's value now: its text where it has one, else its choice or date.
    Q_INVOKABLE QString value(const QString &key) const;
    const QString &idempotencyKey() const { return m_idempotencyKey; }
    // The chosen photo of a side; refused (with the message) when empty or over 2 MB.
    bool takePhoto(const QString &side, QByteArray bytes);
    // The photo sheet of a side, in order: a camera photo, a gallery photo and, while a new photo
    // of the side is held, that photo cropped again.
    QList<widgets::Choice> photoChoices(const QString &side) const;
    // "front" or "back": the photo sheet, then what was chosen in it.
    Q_INVOKABLE void choosePhoto(const QString &side);
    QCoro::Task<> offerPhoto(QString side);
    QCoro::Task<> pickPhoto(QString side, WorkerCccdPhotoAction action);

    Q_INVOKABLE QString dateText(const QString &key) const;
    Q_INVOKABLE QString dateStart(const QString &key) const;
    Q_INVOKABLE QString dateFrom() const { return QStringLiteral("1900-01-01"); }
    Q_INVOKABLE QString dateTo() const { return QStringLiteral("2100-12-31"); }
    Q_INVOKABLE void pickDate(const QString &key, const QString &day);
    Q_INVOKABLE void clearDate(const QString &key);
    Q_INVOKABLE void save();
    Q_INVOKABLE void openDuplicate();
    Q_INVOKABLE void reload();
    QCoro::Task<> submit(boost::json::object body);

signals:
    void changed();
    void picturesChanged();

private:
    bool current() const;
    bool photoCurrent() const;
    QString photoStatus(const QString &side) const;
    std::optional<QByteArray> newPhoto(const QString &side) const;
    // A photo choice may begin for the side: the form current, neither saving nor already picking.
    bool photoChoiceOpen(const QString &side) const;
    void syncChoices();
    bool offersRecruiter(const QString &id) const;
    std::optional<QString> checkFull() const;
    void fail(const QString &message);
    // The stored photo of a side, asked once when an existing worker's full form opens.
    QCoro::Task<> loadSavedPhoto(QString side);
    void showPicture(const QString &side);

    std::shared_ptr<ErpManagementApi> m_api;
    AuthSessionPtr m_session;
    std::optional<qint64> m_workerId;
    boost::json::object m_form;
    Hooks m_hooks;
    bool m_contactOnly = false;
    QStringList m_contactKeys;
    QMap<QString, QString> m_initial;
    QMap<QString, QString> m_values;
    QMap<QString, widgets::FormField *> m_text;
    ManagementWorkerFormChoice *m_gender;
    ManagementWorkerFormChoice *m_company;
    ManagementWorkerFormChoice *m_recruiter;
    QList<std::pair<QString, QByteArray>> m_newPhotos;
    QMap<QString, QByteArray> m_savedPhotos;
    struct Picture {
        QImage image;
        bool broken = false;
    };
    QMap<QString, Picture> m_pictures;
    rt::CancelToken m_cancel;
    int m_serial = 0;
    QString m_error;
    std::optional<qint64> m_duplicateWorkerId;
    bool m_stale = false;
    bool m_saving = false;
    bool m_photoBusy = false;
    QString m_lastDigest;
    QString m_idempotencyKey;
};

} // namespace vudar
