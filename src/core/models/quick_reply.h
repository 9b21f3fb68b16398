#pragma once

#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

// A reply template. Read only: nothing writes it back.
struct QuickReply {
    QString id;
    QString shortcut;
    QString title;
    QString body;
    QString visibilityScope = QStringLiteral("personal");
    std::optional<QString> groupName;
    qint64 version = 1;
    QString createdBy;
    QString creatorName = QStringLiteral("Hệ thống");
    bool canEdit = false;
    bool canDelete = false;
    bool isFavorite = false;
    bool isPinned = false;

    // Never fails on missing or mistyped members.
    static QuickReply fromJson(const boost::json::object &map);
};

} // namespace vudar
