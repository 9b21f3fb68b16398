#pragma once

#include <QString>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>

#include <cstddef>
#include <memory>
#include <optional>

namespace vudar {

// Which socket a realtime scope wants: the inbox socket, the company's internal room socket, or the
// inbox socket that also takes internal room revisions.
enum class RealtimeAudience { crm, room, crmAndRoom };

// "RealtimeAudience.crm" and so on.
QString realtimeAudienceText(RealtimeAudience audience);

// The memory a received frame is parsed into, which its event then keeps: the frame's tree and the
// event's payload come from one block that goes at once with the last copy of the event, so no
// member of it is freed or reference-counted on its own. A value taken from such a payload lives as
// long as the event; one kept longer is copied into storage of its own: boost::json::value(v, {}).
class RealtimeFrame {
public:
    // The first part of the block holds the tree of a typical event frame; a larger frame goes on
    // in blocks from the heap, all released with it.
    class Memory final : public boost::json::memory_resource {
    public:
        Memory() : m_resource(m_first, sizeof m_first) {}

    private:
        void *do_allocate(std::size_t size, std::size_t alignment) override { return m_resource.allocate(size, alignment); }
        void do_deallocate(void *, std::size_t, std::size_t) override {}
        bool do_is_equal(const boost::json::memory_resource &other) const noexcept override { return this == &other; }

        alignas(std::max_align_t) unsigned char m_first[1024];
        boost::json::monotonic_resource m_resource;
    };

    RealtimeFrame() = default;
    RealtimeFrame(const RealtimeFrame &) = delete;
    RealtimeFrame &operator=(const RealtimeFrame &) = delete;

    // Where the frame is parsed to; valid as long as this block.
    boost::json::storage_ptr storage() { return boost::json::storage_ptr(&m_memory); }

private:
    friend class RealtimeEvent;
    Memory m_memory;
    std::optional<boost::json::object> m_payload;
};

// One event of a realtime feed, as received or as made up by the client (those have an empty id).
// Listeners route on words inside the type rather than on exact names, so new server event names
// still reach the right screens.
class RealtimeEvent {
public:
    RealtimeEvent() = default;
    RealtimeEvent(QString id, QString type, boost::json::object payload);

    // From a decoded frame: type from "type" or "event" ("unknown" without either), id from "id" or
    // "event_id", payload the frame's members with its "data" members written over them. Throws
    // rt::FormatException when "data" is present but not a map. The payload is made from the
    // frame itself, so a frame passed as an rvalue is not copied.
    static RealtimeEvent fromJson(boost::json::object frame);
    // The same for a frame whose "type" member the caller has read already, as its text form
    // (anything when there is none): the frame's members are read once.
    static RealtimeEvent fromJson(boost::json::object frame, QString typeText);
    // The same for a frame parsed into `memory`'s storage: the payload is made there, and the event
    // and its copies keep the block.
    static RealtimeEvent fromJson(boost::json::object frame, QString typeText, std::shared_ptr<RealtimeFrame> memory);
    // The made-up "ready" that tells every listener to reload in full.
    static RealtimeEvent resync();

    const QString &id() const { return m_id; }
    const QString &type() const { return m_type; }
    // A received event's payload lives in its frame's block (see RealtimeFrame), shared by the
    // event's copies.
    const boost::json::object &payload() const { return *m_payload; }

    // Trimmed and lower-cased; every routing question below reads it.
    QString normalizedType() const;
    bool requiresResync() const;
    bool affectsMessages() const;
    bool affectsInbox() const;
    bool affectsVudar() const;
    bool affectsDashboard() const;
    bool affectsInternal() const;
    bool affectsNotifications() const;
    // The payload's "conversation_id" as trimmed text; empty when absent.
    QString conversationId() const;

    bool operator==(const RealtimeEvent &other) const;

private:
    struct SharedPayload {};
    RealtimeEvent(SharedPayload, QString id, QString type, std::shared_ptr<const boost::json::object> payload) noexcept;
    static RealtimeEvent fromFrame(boost::json::object frame, const QString *typeText, std::shared_ptr<RealtimeFrame> memory);
    bool typeContains(QLatin1StringView word) const;

    QString m_id;
    QString m_type;
    // Shared by the event's copies, and never null.
    std::shared_ptr<const boost::json::object> m_payload = emptyPayload();

    static std::shared_ptr<const boost::json::object> emptyPayload();
};

} // namespace vudar

// Nothing in a frame's block is freed on its own, so its tree is released without a walk.
template <>
struct boost::json::is_deallocate_trivial<vudar::RealtimeFrame::Memory> : std::true_type {};
