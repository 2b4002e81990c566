#pragma once
// The message database: texts by message id with %%1..%%3 substitution.
#include <QString>
#include <optional>

bool InitMsgDB();
using OptStr = std::optional<QString>;
// The text of id; the id itself when unknown; empty when the message database cannot be read.
QString LocalMsg(const QString &msgID, const OptStr &p1 = {}, const OptStr &p2 = {}, const OptStr &p3 = {});
QString IDMSG(const QString &msgID, const OptStr &p1 = {}, const OptStr &p2 = {}, const OptStr &p3 = {});

class DbConn;
namespace qmp {
// Fills an empty message database with the program's message texts (the resource
// :/demo/messages.tsv, "id TAB text" a line), in one transaction. Raises QmpError on failure.
void FillDemoMessages(DbConn &c);
QString SubstituteMsg(QString text, const OptStr &p1, const OptStr &p2, const OptStr &p3);
void CloseMsgDB();
}
