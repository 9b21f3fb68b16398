#pragma once

#include <memory>

namespace vudar {

// A record that lists hold by the thousand: the fields are built once and shared read-only, so
// a copy is one reference, and two records are equal only when they are the same object. A
// changed record is a new one: copy the fields (`*record`), change them, build a record of them.
template <typename Data>
class SharedRecord {
public:
    const Data &operator*() const { return *m_data; }
    const Data *operator->() const { return m_data.get(); }

    friend bool operator==(const SharedRecord &a, const SharedRecord &b) { return a.m_data == b.m_data; }

protected:
    // The record of default fields, one for all.
    SharedRecord() : m_data(empty()) {}
    explicit SharedRecord(Data data) : m_data(std::make_shared<const Data>(std::move(data))) {}

private:
    static const std::shared_ptr<const Data> &empty()
    {
        static const auto fields = std::make_shared<const Data>();
        return fields;
    }

    std::shared_ptr<const Data> m_data;
};

} // namespace vudar
