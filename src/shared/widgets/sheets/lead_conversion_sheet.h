#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/lead.h"
#include "core/repositories/lead_repository.h"
#include "runtime/navigator.h"
#include "runtime/provider_container.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/controls/form_field.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::widgets {

// Who opened the conversion sheet, and for what.
struct LeadConversionRequest {
    QString contactId;
    std::optional<LeadRepository> repository;
    QString principal;
    QString generation;
    bool requiresWorkspaceScope = false;
    std::optional<QString> conversationId;
    std::optional<BranchCrmScope> branchScope;
};

class CompanyOptionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the conversion sheet")

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole };
    explicit CompanyOptionModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{IdRole, "companyId"}, {NameRole, "name"}}; }
    void setRows(QList<LeadCompanyOption> rows);
    const QList<LeadCompanyOption> &rows() const { return m_rows; }

private:
    QList<LeadCompanyOption> m_rows;
};

// The conversion of a successful lead into a candidate of a client company: the context read
// through the opener's repository, a first recording with the identity-card number (CCCD), or an
// adjustment of the record with a reason. It belongs to the session, rights, scope and repository
// that opened it: once one of them changes it locks for good, and the CCCD it held is wiped.
class LeadConversionSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showLeadConversionSheet")
    // "revoked", "loading", "error", "mismatch" or "form".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    Q_PROPERTY(QString recordStatus READ recordStatus NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(QString cccdHint READ cccdHint NOTIFY changed)
    Q_PROPERTY(bool companyChoice READ companyChoice NOTIFY changed)
    Q_PROPERTY(vudar::widgets::CompanyOptionModel *companies READ companies CONSTANT)
    Q_PROPERTY(int companyIndex READ companyIndex NOTIFY changed)
    Q_PROPERTY(QString companyError READ companyError NOTIFY changed)
    Q_PROPERTY(QString companyLine READ companyLine NOTIFY changed)
    Q_PROPERTY(QString startDate READ startDate NOTIFY changed)
    Q_PROPERTY(QString startDateText READ startDateText NOTIFY changed)
    // The day picker's bounds and the day it opens on, as "yyyy-MM-dd".
    Q_PROPERTY(QString firstDay READ firstDay CONSTANT)
    Q_PROPERTY(QString lastDay READ lastDay NOTIFY changed)
    Q_PROPERTY(QString pickerDay READ pickerDay NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool noRight READ noRight NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *cccd READ cccd CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *reason READ reason CONSTANT)

public:
    LeadConversionSheetState(rt::ProviderContainer *container, LeadConversionRequest request, QObject *parent = nullptr);
    ~LeadConversionSheetState() override;

    QString status() const;
    bool hasRecord() const { return m_shown && m_shown->conversion.has_value(); }
    QString recordStatus() const;
    bool editable() const;
    QString cccdHint() const;
    bool companyChoice() const { return editable() && m_shown && !m_shown->defaultCompanyId; }
    CompanyOptionModel *companies() const { return m_companies; }
    int companyIndex() const;
    QString companyError() const { return m_companyError; }
    QString companyLine() const;
    QString startDate() const { return m_startDate.value_or(QString()); }
    QString startDateText() const;
    QString firstDay() const;
    QString lastDay() const;
    QString pickerDay() const;
    QString error() const { return m_error; }
    bool noRight() const { return !editable() && !hasRecord(); }
    bool saving() const { return m_saving; }
    QString saveText() const;
    FormField *cccd() const { return m_cccd; }
    FormField *reason() const { return m_reason; }

    void setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator);
    void setActive(bool active);
    bool owned() const;
    bool maySave() const;
    bool revoked() const { return m_revoked; }

    Q_INVOKABLE void chooseCompany(int index);
    // The picker's "yyyy-MM-dd" day, taken only while the sheet is editable and the day in bounds.
    Q_INVOKABLE void pickDay(const QString &day);
    // The picked day, taken only while the sheet is still owned.
    void setPickedDate(const QDate &day);
    Q_INVOKABLE void save();
    Q_INVOKABLE void reload();

    // The day-picker's bounds for `today`: 1 January 1900 to 31 December ten years on.
    static QDate firstSelectableDay();
    static QDate lastSelectableDay(const QDate &today);
    static std::optional<QString> checkCccd(const QString &text, bool hasRecord);

signals:
    void changed();

private:
    void build(rt::ProviderWatcher &w);
    bool attached() const;
    // Owned as far as session, scope and repository go, whatever the capabilities say.
    bool ownedWithoutCapabilities() const;
    bool matchesConversation(const LeadConversionContext &context) const;
    void adopt(const LeadConversionContext &context);
    void scheduleClearing();
    void clearInputs();
    void load();
    QCoro::Task<> loadNow(quint64 generation);
    QCoro::Task<> saveNow(LeadConversionContext shown);
    QDate today() const;

    rt::ProviderContainer *m_container;
    LeadConversionRequest m_request;
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    std::optional<rt::RouteId> m_route;
    QPointer<rt::Navigator> m_navigator;
    bool m_active = true;
    bool m_revoked = false;
    bool m_saving = false;
    bool m_clearingScheduled = false;
    quint64 m_loadGeneration = 0;
    bool m_loading = true;
    bool m_loadFailed = false;
    std::optional<LeadConversionContext> m_context;
    std::optional<LeadConversionContext> m_shown;
    std::optional<qint64> m_companyId;
    std::optional<QString> m_startDate;
    QString m_error;
    QString m_companyError;
    CompanyOptionModel *m_companies;
    FormField *m_cccd;
    FormField *m_reason;
};

// Shows the sheet (full height, with a drag handle) and completes with true once the server
// confirmed the conversion.
QCoro::Task<bool> showLeadConversionSheet(QPointer<rt::Navigator> navigator, rt::ProviderContainer *container,
                                          LeadConversionRequest request);

} // namespace vudar::widgets
