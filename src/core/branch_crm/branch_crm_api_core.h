#pragma once

// Internal to the branch CRM client: its shared state, the request frame and the answer readers.

#include "core/branch_crm/branch_crm_api.h"

#include <boost/json/array.hpp>

#include <string_view>

namespace vudar {

struct BranchCrmApi::Core {
    std::shared_ptr<ApiClient> client;
    BranchScopeReaders readers;
};

namespace branch_crm {

// The reader still gives exactly this scope.
bool holds(const BranchScopeReader &reader, const BranchCrmScope &scope);
// Throws the scope failure unless it does.
void require(const BranchScopeReader &reader, const BranchCrmScope &scope);
[[noreturn]] void refuse();

// A record read from an answer: whatever its reader cannot take (a list where a map belongs, a
// text where a number does) is the scope failure, like every other shape the answer fails to prove.
template <class Read>
auto readRecord(Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const ApiFailure &) {
        throw;
    } catch (...) {
        refuse();
    }
}

// Sends one call for the scope and checks that its answer proves it.
QCoro::Task<ScopedReply> request(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, QString path,
                                 BranchFrame frame);

// The value must be a list of maps, else the scope failure.
std::vector<const boost::json::object *> rows(const boost::json::value *value);
// The messages of a conversation, oldest first; a row of another conversation fails them all.
QList<ChatMessage> messages(const boost::json::value *value, const QString &conversationId);
const boost::json::object &mapOrRefuse(const boost::json::value *value);

// A JSON integer (never a real or a text).
std::optional<qint64> integer(const boost::json::value *value);
bool isTrue(const boost::json::value *value);
// The member is a text exactly equal to `expected`.
bool textEquals(const boost::json::value *value, std::string_view expected);
// The member's text form equals `expected` (a number or a text).
bool textFormEquals(const boost::json::value *value, const QString &expected);
bool metaScopeAssigned(const boost::json::object &meta);
QString decimal(qint64 value);

// The lead detail of a lead answer.
BranchCrmDetail leadDetail(const QString &id, const boost::json::object &data, const boost::json::object &meta);

} // namespace branch_crm
} // namespace vudar
