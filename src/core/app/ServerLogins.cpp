#include "core/app/ServerLogins.h"
#include "core/data/DbConn.h"
#include "core/app/Passwords.h"
#include "core/base/QmpError.h"
#include <QSqlQuery>

namespace {

// Every function runs with this search_path: the site's schema (where the desks' role may not
// create anything) and the temporary schema last, so no object of a caller can stand in for one
// of ours. pgcrypto's functions are named with their schema as well.
const char *const kPath = "SET search_path = public, pg_temp";

// The functions, in the order they are created. Helpers first; the ones the desks may execute
// are listed in kDeskFunctions.
const char *const kFunctions[] = {
    // PBKDF2-HMAC-SHA256 with one 32-byte block, the form Passwords.cpp computes with OpenSSL.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_pbkdf2(p_pwd bytea, p_salt bytea, p_iter integer) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT %PATH% AS $f$
DECLARE u bytea; acc bit(256); out bytea := '\x'::bytea; i integer;
BEGIN
    u := public.hmac(p_salt || decode('00000001', 'hex'), p_pwd, 'sha256');
    acc := ('x' || encode(u, 'hex'))::bit(256);
    FOR i IN 2..p_iter LOOP
        u := public.hmac(u, p_pwd, 'sha256');
        acc := acc # ('x' || encode(u, 'hex'))::bit(256);
    END LOOP;
    FOR i IN 0..31 LOOP
        out := out || decode(lpad(to_hex(substring(acc FROM i * 8 + 1 FOR 8)::integer), 2, '0'), 'hex');
    END LOOP;
    RETURN out;
END $f$)SQL",
    // The older stored form: every UTF-16 code unit XOR the key "QX_VEN", as hex, low byte first.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_pwd_encode(p text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT %PATH% AS $f$
DECLARE units integer[] := '{}'; k integer[] := ARRAY[81, 88, 95, 86, 69, 78]; c integer; x integer; i integer;
        out text := '';
BEGIN
    FOR i IN 1..char_length(p) LOOP
        c := ascii(substr(p, i, 1));
        IF c > 65535 THEN
            units := units || (55296 + ((c - 65536) >> 10)) || (56320 + ((c - 65536) & 1023));
        ELSE
            units := units || c;
        END IF;
    END LOOP;
    FOR i IN 1..coalesce(array_length(units, 1), 0) LOOP
        x := units[i] # k[((i - 1) % 6) + 1];
        out := out || lpad(to_hex(x & 255), 2, '0') || lpad(to_hex(x >> 8), 2, '0');
    END LOOP;
    RETURN upper(out);
END $f$)SQL",
    // 0 wrong, 1 right, 2 right but stored in the old form or with fewer than p_iter iterations.
    // An empty password is always wrong; a damaged hash never falls back to the old form.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_pwd_check(p_typed text, p_stored text, p_iter integer) RETURNS integer
LANGUAGE plpgsql IMMUTABLE %PATH% AS $f$
DECLARE parts text[]; n integer; salt bytea; h bytea; s text := btrim(coalesce(p_stored, ''));
BEGIN
    IF p_typed IS NULL OR p_typed = '' THEN RETURN 0; END IF;
    IF left(s, 14) = 'pbkdf2-sha256$' THEN
        parts := string_to_array(s, '$');
        IF array_length(parts, 1) <> 4 OR parts[2] !~ '^[0-9]{1,8}$' THEN RETURN 0; END IF;
        n := parts[2]::integer;
        IF n < 1 OR n > 10000000 THEN RETURN 0; END IF;
        BEGIN
            salt := decode(parts[3], 'base64');
            h := decode(parts[4], 'base64');
        EXCEPTION WHEN others THEN
            RETURN 0;
        END;
        IF length(salt) = 0 OR length(h) <> 32 THEN RETURN 0; END IF;
        IF qmp_pbkdf2(convert_to(p_typed, 'UTF8'), salt, n) <> h THEN RETURN 0; END IF;
        RETURN CASE WHEN n < p_iter THEN 2 ELSE 1 END;
    END IF;
    RETURN CASE WHEN qmp_pwd_encode(p_typed) = upper(s) THEN 2 ELSE 0 END;
END $f$)SQL",
    R"SQL(CREATE OR REPLACE FUNCTION qmp_hash_password(p_pwd text, p_iter integer) RETURNS text
LANGUAGE plpgsql VOLATILE STRICT %PATH% AS $f$
DECLARE salt bytea := public.gen_random_bytes(16);
BEGIN
    RETURN 'pbkdf2-sha256$' || p_iter || '$' || encode(salt, 'base64') || '$'
           || encode(qmp_pbkdf2(convert_to(p_pwd, 'UTF8'), salt, p_iter), 'base64');
END $f$)SQL",
    // The iteration count a client asks for, within bounds: a hash is only ever renewed upwards.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_iter(p integer) RETURNS integer
LANGUAGE sql IMMUTABLE %PATH% AS $f$ SELECT greatest(1, least(coalesce(p, 600000), 10000000)) $f$)SQL",
    // The wait after the n-th failure in a row: 1 s, doubled each time, at most 30 s.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_login_delay(n integer) RETURNS integer
LANGUAGE sql IMMUTABLE %PATH% AS $f$
    SELECT CASE WHEN n <= 0 THEN 0 WHEN n > 20 THEN 30000 ELSE least(1000 * (2 ^ (n - 1))::integer, 30000) END $f$)SQL",
    R"SQL(CREATE OR REPLACE FUNCTION qmp_token_hash(p_token text) RETURNS text
LANGUAGE sql IMMUTABLE %PATH% AS $f$
    SELECT CASE WHEN p_token ~ '^[A-Za-z0-9_-]{43}$'
                THEN encode(public.digest(decode(translate(p_token, '-_', '+/') || '=', 'base64'), 'sha256'), 'hex') END $f$)SQL",
    R"SQL(CREATE OR REPLACE FUNCTION qmp_new_token(OUT token text, OUT hash text)
LANGUAGE plpgsql VOLATILE %PATH% AS $f$
DECLARE b bytea := public.gen_random_bytes(32);
BEGIN
    token := rtrim(translate(encode(b, 'base64'), '+/', '-_'), '=');
    hash := encode(public.digest(b, 'sha256'), 'hex');
END $f$)SQL",
    // Milliseconds until a user id that failed lately may try again (0: now).
    R"SQL(CREATE OR REPLACE FUNCTION qmp_login_wait(p_user text) RETURNS integer
LANGUAGE plpgsql STABLE %PATH% AS $f$
DECLARE f record; until timestamp;
BEGIN
    SELECT FailCount, LastFail INTO f FROM ID_LoginFail WHERE UserID = p_user;
    IF NOT FOUND OR f.LastFail IS NULL THEN RETURN 0; END IF;
    until := f.LastFail + qmp_login_delay(f.FailCount) * interval '1 millisecond';
    IF localtimestamp >= until THEN RETURN 0; END IF;
    RETURN greatest(1, ceil(extract(epoch FROM (until - localtimestamp)) * 1000)::integer);
END $f$)SQL",
    R"SQL(CREATE OR REPLACE FUNCTION qmp_login_failed(p_user text) RETURNS integer
LANGUAGE plpgsql VOLATILE %PATH% AS $f$
DECLARE n integer;
BEGIN
    UPDATE ID_LoginFail SET FailCount = FailCount + 1, LastFail = localtimestamp WHERE UserID = p_user RETURNING FailCount INTO n;
    IF NOT FOUND THEN
        INSERT INTO ID_LoginFail (UserID, FailCount, LastFail) VALUES (p_user, 1, localtimestamp)
        ON CONFLICT (UserID) DO UPDATE SET FailCount = ID_LoginFail.FailCount + 1, LastFail = excluded.LastFail
        RETURNING FailCount INTO n;
    END IF;
    RETURN n;
END $f$)SQL",
    // ---- what the desks may execute ----
    // The launcher's login: status 0 right (with a session that draws program tickets on this
    // workstation), 1 refused (wrong password or unknown user, the failure recorded), 2 locked
    // (a recent failure of this user id: the password is not looked at).
    R"SQL(CREATE OR REPLACE FUNCTION qmp_login(p_user text, p_pwd text, p_iter integer, p_ws text,
    OUT status integer, OUT user_id text, OUT grp_id text, OUT user_name text, OUT failures integer,
    OUT wait_ms integer, OUT session text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER %PATH% AS $f$
DECLARE id text := btrim(coalesce(p_user, '')); u record; chk integer := 0; t record; n integer := qmp_iter(p_iter);
BEGIN
    status := 1;
    IF id = '' THEN RETURN; END IF;
    wait_ms := qmp_login_wait(id);
    IF wait_ms > 0 THEN status := 2; RETURN; END IF;
    SELECT RNo, UserID, UserPwd, GrpID, UserName INTO u FROM ID_User WHERE UserID = id;
    IF FOUND THEN
        chk := qmp_pwd_check(p_pwd, u.UserPwd, n);
    ELSE
        PERFORM qmp_pbkdf2(convert_to(coalesce(p_pwd, ''), 'UTF8'), decode(repeat('5a', 16), 'hex'), n);
    END IF;
    IF chk = 0 THEN
        failures := qmp_login_failed(id);
        wait_ms := 0;
        RETURN;
    END IF;
    DELETE FROM ID_LoginFail WHERE UserID = id;
    IF chk = 2 THEN
        UPDATE ID_User SET UserPwd = qmp_hash_password(p_pwd, n) WHERE RNo = u.RNo;
    END IF;
    DELETE FROM ID_LoginTicket WHERE Expires <= (now() AT TIME ZONE 'UTC');
    t := qmp_new_token();
    INSERT INTO ID_LoginTicket (TicketHash, UserID, ProgID, Workstation, Expires)
    VALUES (t.hash, u.UserID, '*', p_ws, (now() AT TIME ZONE 'UTC') + interval '12 hours');
    status := 0;
    user_id := btrim(u.UserID::text);
    grp_id := btrim(u.GrpID::text);
    user_name := btrim(coalesce(u.UserName, ''));
    failures := 0;
    session := t.token;
END $f$)SQL",
    // A ticket for one start of p_prog, drawn for the user of a live login session of this workstation.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_issue_ticket(p_session text, p_prog text, p_ws text, p_seconds integer) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER %PATH% AS $f$
DECLARE s record; t record;
BEGIN
    SELECT UserID, Workstation INTO s FROM ID_LoginTicket
     WHERE TicketHash = qmp_token_hash(p_session) AND ProgID = '*' AND Expires > (now() AT TIME ZONE 'UTC');
    IF NOT FOUND OR s.Workstation IS DISTINCT FROM p_ws OR btrim(coalesce(p_prog, '')) IN ('', '*') THEN
        RETURN NULL;
    END IF;
    DELETE FROM ID_LoginTicket WHERE Expires <= (now() AT TIME ZONE 'UTC');
    t := qmp_new_token();
    INSERT INTO ID_LoginTicket (TicketHash, UserID, ProgID, Workstation, Expires)
    VALUES (t.hash, s.UserID, btrim(p_prog), p_ws,
            (now() AT TIME ZONE 'UTC') + least(coalesce(p_seconds, 60), 300) * interval '1 second');
    RETURN t.token;
END $f$)SQL",
    // Takes a program ticket away and tells what it was: 0 valid (user_id), 1 unknown or used,
    // 2 expired, 3 drawn for another program, 4 drawn on another workstation.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_consume_ticket(p_token text, p_prog text, p_ws text,
    OUT status integer, OUT user_id text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER %PATH% AS $f$
DECLARE r record; got boolean;
BEGIN
    status := 1;
    DELETE FROM ID_LoginTicket WHERE TicketHash = qmp_token_hash(p_token) AND ProgID <> '*'
    RETURNING UserID, ProgID, Workstation, Expires > (now() AT TIME ZONE 'UTC') AS live INTO r;
    got := FOUND;
    DELETE FROM ID_LoginTicket WHERE Expires <= (now() AT TIME ZONE 'UTC');
    IF NOT got THEN RETURN; END IF;
    IF NOT r.live THEN status := 2;
    ELSIF upper(btrim(r.ProgID::text)) <> upper(btrim(coalesce(p_prog, ''))) THEN status := 3;
    ELSIF r.Workstation IS DISTINCT FROM p_ws THEN status := 4;
    ELSE
        status := 0;
        user_id := btrim(r.UserID::text);
    END IF;
END $f$)SQL",
    R"SQL(CREATE OR REPLACE FUNCTION qmp_end_login(p_session text) RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER %PATH% AS $f$
    DELETE FROM ID_LoginTicket WHERE TicketHash = qmp_token_hash(p_session) AND ProgID = '*' $f$)SQL",
    // Supervisor approval: the user id of a user of group ADMIN or ADMINK (exact texts) whose
    // password p_typed is; NULL otherwise.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_check_supervisor(p_typed text, p_iter integer) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER %PATH% AS $f$
DECLARE u record; chk integer; n integer := qmp_iter(p_iter);
BEGIN
    IF p_typed IS NULL OR p_typed = '' THEN RETURN NULL; END IF;
    FOR u IN SELECT RNo, UserID, UserPwd, GrpID FROM ID_User WHERE GrpID IN ('ADMIN', 'ADMINK') ORDER BY RNo LOOP
        CONTINUE WHEN btrim(u.GrpID::text) NOT IN ('ADMIN', 'ADMINK');
        chk := qmp_pwd_check(p_typed, u.UserPwd, n);
        CONTINUE WHEN chk = 0;
        IF chk = 2 THEN
            UPDATE ID_User SET UserPwd = qmp_hash_password(p_typed, n) WHERE RNo = u.RNo;
        END IF;
        RETURN btrim(u.UserID::text);
    END LOOP;
    RETURN NULL;
END $f$)SQL",
    // A user's own password, changed with the present one; a wrong one counts as a failed login.
    R"SQL(CREATE OR REPLACE FUNCTION qmp_change_password(p_user text, p_old text, p_new text, p_iter integer) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER %PATH% AS $f$
DECLARE id text := btrim(coalesce(p_user, '')); u record; n integer := qmp_iter(p_iter);
BEGIN
    IF id = '' OR coalesce(p_new, '') = '' OR qmp_login_wait(id) > 0 THEN RETURN false; END IF;
    SELECT RNo, UserPwd INTO u FROM ID_User WHERE UserID = id;
    IF NOT FOUND OR qmp_pwd_check(p_old, u.UserPwd, n) = 0 THEN
        PERFORM qmp_login_failed(id);
        RETURN false;
    END IF;
    UPDATE ID_User SET UserPwd = qmp_hash_password(p_new, n) WHERE RNo = u.RNo;
    DELETE FROM ID_LoginFail WHERE UserID = id;
    RETURN true;
END $f$)SQL",
    R"SQL(CREATE OR REPLACE FUNCTION qmp_login_failures(p_user text) RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER %PATH% AS $f$
    SELECT coalesce((SELECT FailCount FROM ID_LoginFail WHERE UserID = btrim(p_user)), 0) $f$)SQL",
};

const char *const kHelpers[] = {"qmp_pbkdf2(bytea, bytea, integer)", "qmp_pwd_encode(text)",
                                "qmp_pwd_check(text, text, integer)", "qmp_hash_password(text, integer)",
                                "qmp_iter(integer)", "qmp_login_delay(integer)", "qmp_token_hash(text)",
                                "qmp_new_token()", "qmp_login_wait(text)", "qmp_login_failed(text)"};
const char *const kDeskFunctions[] = {"qmp_login(text, text, integer, text)", "qmp_issue_ticket(text, text, text, integer)",
                                      "qmp_consume_ticket(text, text, text)", "qmp_end_login(text)",
                                      "qmp_check_supervisor(text, integer)", "qmp_change_password(text, text, text, integer)",
                                      "qmp_login_failures(text)"};

// Role names were checked by the caller (plain lower-case names); they are quoted all the same.
QString ident(const QString &name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
}

bool qmp::ServerLogins(DbConn &c)
{
    return c.isPg()
           && c.scalar(QStringLiteral("SELECT to_regprocedure('public.qmp_login(text, text, integer, text)') IS NOT NULL")).toBool();
}

void qmp::CreateServerLogins(DbConn &c, const QString &adminRole, const QString &deskRole)
{
    c.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public"));
    c.exec(QStringLiteral("SET LOCAL ROLE ") + ident(adminRole));
    for (const char *f : kFunctions)
        c.exec(QString::fromUtf8(f).replace(QStringLiteral("%PATH%"), QLatin1String(kPath)));
    c.exec(QStringLiteral("RESET ROLE"));
    const QString desk = ident(deskRole);
    for (const char *f : kHelpers)
        c.exec(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(QLatin1String(f)));
    for (const char *f : kDeskFunctions) {
        c.exec(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(QLatin1String(f)));
        c.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(QLatin1String(f), desk));
    }
    // The tables behind the logins: a desk reads who is in which group, nothing more.
    for (const char *t : {"id_user", "id_loginfail", "id_loginticket"})
        c.exec(QStringLiteral("REVOKE ALL ON TABLE %1 FROM PUBLIC, %2").arg(QLatin1String(t), desk));
    c.exec(QStringLiteral("GRANT SELECT (RNo, UserID, GrpID, UserName) ON TABLE id_user TO ") + desk);
}

qmp::ServerLogin qmp::ServerCheckLogin(DbConn &c, const QString &userID, const QString &password, const QString &workstation)
{
    ServerLogin r;
    QSqlQuery q = c.query(QStringLiteral("SELECT status, user_id, grp_id, user_name, failures, wait_ms, session "
                                         "FROM qmp_login(?, ?, ?, ?)"),
                          {userID, password, PwdIterations(), workstation});
    if (!q.next())
        throw QmpError(-1, QStringLiteral("qmp_login gave no answer"));
    r.status = q.value(0).toInt();
    r.userID = q.value(1).toString();
    r.grpID = q.value(2).toString();
    r.userName = q.value(3).toString();
    r.failures = q.value(4).toInt();
    r.waitMs = q.value(5).toInt();
    r.session = q.value(6).toString();
    return r;
}

QString qmp::ServerIssueTicket(DbConn &c, const QString &session, const QString &progID, const QString &workstation,
                               int validSeconds)
{
    return c.scalar(QStringLiteral("SELECT qmp_issue_ticket(?, ?, ?, ?)"), {session, progID, workstation, validSeconds}).toString();
}

int qmp::ServerConsumeTicket(DbConn &c, const QString &token, const QString &progID, const QString &workstation, QString *userID)
{
    QSqlQuery q = c.query(QStringLiteral("SELECT status, user_id FROM qmp_consume_ticket(?, ?, ?)"), {token, progID, workstation});
    if (!q.next())
        return 1;
    if (userID)
        *userID = q.value(1).toString();
    return q.value(0).toInt();
}

QString qmp::ServerCheckSupervisor(DbConn &c, const QString &typed)
{
    return c.scalar(QStringLiteral("SELECT qmp_check_supervisor(?, ?)"), {typed, PwdIterations()}).toString();
}

bool qmp::ServerChangePassword(DbConn &c, const QString &userID, const QString &oldPassword, const QString &newPassword)
{
    return c.scalar(QStringLiteral("SELECT qmp_change_password(?, ?, ?, ?)"), {userID, oldPassword, newPassword, PwdIterations()})
        .toBool();
}

int qmp::ServerLoginFailures(DbConn &c, const QString &userID)
{
    return c.scalar(QStringLiteral("SELECT qmp_login_failures(?)"), {userID}).toInt();
}

void qmp::ServerEndLogin(DbConn &c, const QString &session)
{
    c.exec(QStringLiteral("SELECT qmp_end_login(?)"), {session});
}
