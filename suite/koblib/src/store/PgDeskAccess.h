/*
 * Puts a layer of functions between a desk's role and the store's tables, all in one script that a
 * migration runs as a whole. A desk's call looks session_user up in koblib_role_users, the one
 * table the layer adds, and narrows its answer by the user or group found there. An
 * administrator's path is koblib_set_up_roles first, then koblib_map_role or
 * koblib_make_administrator, since koblib_check_role raises until the desks role exists. Functions
 * without SECURITY DEFINER run with their caller's rights, so creating roles and granting work
 * only for a caller who holds those rights itself. The closing DO block applies to the functions
 * that exist when it runs.
 */
#pragma once

// What a server store grants to whom, as the PostgreSQL text of migration 5.
//
// Roles belong to the whole cluster, so a store's two group roles are named
// after its database: DATABASE_koblib_admins, whose members change the
// store's tables, and DATABASE_koblib_desks, whose members have no privilege
// on any table. A desk reads through SECURITY DEFINER functions whose
// search_path is fixed to the store's schema (temporary objects last), and
// only what concerns the suite user mapped to the role the server
// authenticated (session_user, which such a function keeps, where
// current_user is the owner): that user's grants, the user's group's and
// everyone's. Claiming another user, or another group, raises an error that
// names both. The one change a desk makes to the security tables is
// recording a procedure, under the store's change lock; its user's own
// favourites and starts have functions of their own (PgUserLists.h).
//
// The owner makes the roles (koblib_set_up_roles, which needs CREATEROLE)
// and maps roles to users (koblib_map_role); the migrations only grant
// (koblib_grant_roles, which every later migration run calls again, so a
// store brought up to date keeps its privileges).

namespace koblib {

inline constexpr const char* kPgDeskAccess = R"sql(
-- Which suite user each server role answers for; made by an administrator.
CREATE TABLE koblib_role_users (
    role_name TEXT COLLATE "C" PRIMARY KEY,
    user_name TEXT COLLATE "C" NOT NULL
);

-- A group role of this store: 'admins' or 'desks'.
CREATE FUNCTION koblib_role(kind TEXT) RETURNS TEXT LANGUAGE sql STABLE
AS $$ SELECT current_database() || '_koblib_' || kind $$;

-- The suite user of the role the server authenticated. Refused when the
-- role answers for no one, or when the caller claims someone else (a NULL
-- claim names no one in particular).
CREATE FUNCTION koblib_desk_user(claimed TEXT) RETURNS TEXT
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
DECLARE
    mapped TEXT;
BEGIN
    SELECT user_name INTO mapped FROM koblib_role_users WHERE role_name = session_user;
    IF mapped IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = format(
            'the server role "%s" answers for no suite user, so every right is refused;'
            ' an administrator maps it with koblib-admin map-role %s USER',
            session_user, session_user);
    END IF;
    IF claimed IS NOT NULL AND claimed <> mapped THEN
        RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = format(
            'the server role "%s" answers for the suite user "%s", not "%s",'
            ' so every right is refused', session_user, mapped, claimed);
    END IF;
    RETURN mapped;
END $$;

-- Who the desk is: the suite user its role answers for, if any.
CREATE FUNCTION koblib_desk_session_user() RETURNS TEXT LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT user_name FROM koblib_role_users WHERE role_name = session_user $$;

-- The grants of O_VERIFI's query for the desk's own user, in its shape.
CREATE FUNCTION koblib_desk_grants(asked_application TEXT, claimed TEXT, asked_key TEXT)
RETURNS TABLE (grantee_rank INTEGER, every_procedure INTEGER, every_application INTEGER,
               adds INTEGER, changes INTEGER, deletes INTEGER, views INTEGER)
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
#variable_conflict use_column
DECLARE
    mapped TEXT;
    own TEXT;
BEGIN
    -- The user and group in one look; koblib_desk_user says why when wrong.
    SELECT r.user_name, u.group_code INTO mapped, own
      FROM koblib_role_users r LEFT JOIN users u ON u.name = r.user_name
     WHERE r.role_name = session_user;
    IF mapped IS DISTINCT FROM claimed THEN
        PERFORM koblib_desk_user(claimed);
    END IF;
    RETURN QUERY
    SELECT 0, 0, CASE WHEN application IS NULL THEN 1 ELSE 0 END,
           may_add, may_change, may_delete, view_only
      FROM grants WHERE grantee_kind = 'user' AND grantee = mapped
       AND procedure_key = asked_key
       AND (application = asked_application OR application IS NULL)
    UNION ALL
    SELECT 0, 1, CASE WHEN application IS NULL THEN 1 ELSE 0 END,
           may_add, may_change, may_delete, view_only
      FROM grants WHERE grantee_kind = 'user' AND grantee = mapped
       AND procedure_key IS NULL
       AND (application = asked_application OR application IS NULL)
    UNION ALL
    SELECT 1, 0, CASE WHEN application IS NULL THEN 1 ELSE 0 END,
           may_add, may_change, may_delete, view_only
      FROM grants WHERE grantee_kind = 'group'
       AND grantee = own
       AND procedure_key = asked_key
       AND (application = asked_application OR application IS NULL)
    UNION ALL
    SELECT 1, 1, CASE WHEN application IS NULL THEN 1 ELSE 0 END,
           may_add, may_change, may_delete, view_only
      FROM grants WHERE grantee_kind = 'group'
       AND grantee = own
       AND procedure_key IS NULL
       AND (application = asked_application OR application IS NULL)
    UNION ALL
    SELECT 2, 0, CASE WHEN application IS NULL THEN 1 ELSE 0 END,
           may_add, may_change, may_delete, view_only
      FROM grants WHERE grantee_kind = 'everyone' AND grantee = ''
       AND procedure_key = asked_key
       AND (application = asked_application OR application IS NULL)
    UNION ALL
    SELECT 2, 1, CASE WHEN application IS NULL THEN 1 ELSE 0 END,
           may_add, may_change, may_delete, view_only
      FROM grants WHERE grantee_kind = 'everyone' AND grantee = ''
       AND procedure_key IS NULL
       AND (application = asked_application OR application IS NULL);
END $$;

-- LEERSPR's answer: the same for every user, but only for a mapped role.
CREATE FUNCTION koblib_desk_secured(asked_application TEXT, asked_key TEXT)
RETURNS SETOF INTEGER LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
BEGIN
    IF NOT EXISTS (SELECT FROM koblib_role_users WHERE role_name = session_user) THEN
        PERFORM koblib_desk_user(NULL);
    END IF;
    RETURN QUERY SELECT 1 FROM procedure_security
                  WHERE application = asked_application AND procedure_key = asked_key;
END $$;

-- The group of a suite user who must be the desk's own.
CREATE FUNCTION koblib_desk_own_group(claimed TEXT) RETURNS TEXT
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT group_code FROM users WHERE name = koblib_desk_user(claimed) $$;

-- LEERSCC's answer, for the group of the desk's own user only.
CREATE FUNCTION koblib_desk_control(asked_application TEXT, asked_group TEXT, asked_key TEXT,
                                    asked_control TEXT)
RETURNS SETOF TEXT LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
DECLARE
    mapped TEXT;
    own TEXT;
BEGIN
    SELECT r.user_name, u.group_code INTO mapped, own
      FROM koblib_role_users r LEFT JOIN users u ON u.name = r.user_name
     WHERE r.role_name = session_user;
    IF mapped IS NULL THEN
        PERFORM koblib_desk_user(NULL);
    END IF;
    IF asked_group IS DISTINCT FROM coalesce(own, '') THEN
        RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = format(
            'the suite user "%s" is in %s, not in the group "%s", so every control is hidden',
            mapped, coalesce('the group "' || own || '"', 'no group'), asked_group);
    END IF;
    RETURN QUERY SELECT setting FROM control_security
                  WHERE application = asked_application AND group_code = asked_group
                    AND procedure_key = asked_key AND control_key = asked_control;
END $$;

-- KOBLIB_UserGroup's answer, for the desk's own user only.
CREATE FUNCTION koblib_desk_group(claimed TEXT) RETURNS SETOF TEXT
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
BEGIN
    RETURN QUERY SELECT group_code FROM users WHERE name = koblib_desk_user(claimed);
END $$;

-- The definition window's groups at a desk: its own user's group.
CREATE FUNCTION koblib_desk_groups() RETURNS TABLE (code TEXT, description TEXT)
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY SELECT code, description FROM user_groups
                  WHERE code = koblib_desk_own_group(NULL) ORDER BY code;
END $$;

-- The definition window's control rules at a desk: its own group's.
CREATE FUNCTION koblib_desk_control_rules(asked_application TEXT, asked_key TEXT)
RETURNS TABLE (application TEXT, group_code TEXT, procedure TEXT, control TEXT, setting TEXT)
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY SELECT application, group_code, procedure, control, setting
                   FROM control_security
                  WHERE application = asked_application AND procedure_key = asked_key
                    AND group_code = koblib_desk_own_group(NULL)
                  ORDER BY group_code, control_key;
END $$;

-- The companies window at a desk: every company, with its own user's reach.
CREATE FUNCTION koblib_desk_company_reach(claimed TEXT)
RETURNS TABLE (code TEXT, name TEXT, own INTEGER, everyone INTEGER)
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
#variable_conflict use_column
DECLARE
    mapped TEXT := koblib_desk_user(claimed);
BEGIN
    RETURN QUERY
    SELECT c.code, c.name,
           CASE WHEN EXISTS (SELECT 1 FROM company_access a
                              WHERE a.company_code = c.code AND a.user_name = mapped)
                THEN 1 ELSE 0 END,
           CASE WHEN EXISTS (SELECT 1 FROM company_access a
                              WHERE a.company_code = c.code AND a.user_name IS NULL)
                THEN 1 ELSE 0 END
      FROM companies c ORDER BY c.code;
END $$;

-- The store's change lock, which every change takes first.
CREATE FUNCTION koblib_lock() RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    LOCK TABLE koblib_store IN EXCLUSIVE MODE;
END $$;

-- O_TRAERTF at a desk: adds a procedure row, never anything else.
CREATE FUNCTION koblib_desk_record(asked_application TEXT, asked_key TEXT, asked_name TEXT,
                                   asked_module TEXT, asked_underscore TEXT)
RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    PERFORM koblib_desk_user(NULL);
    IF char_length(asked_application) > 12 OR char_length(asked_key) > 255
       OR char_length(asked_name) > 255 OR char_length(asked_module) > 40
       OR char_length(asked_underscore) > 255 OR asked_key = '' OR asked_name = '' THEN
        RAISE EXCEPTION USING ERRCODE = '23514',
            MESSAGE = 'a procedure is recorded with names that fit their fields';
    END IF;
    PERFORM koblib_lock();
    INSERT INTO procedures (application, name_key, name, module, underscore_name)
    VALUES (asked_application, asked_key, asked_name, asked_module, asked_underscore)
    ON CONFLICT DO NOTHING;
END $$;

-- Grants to the group roles, once they exist; true when they do.
CREATE FUNCTION koblib_grant_roles() RETURNS BOOLEAN LANGUAGE plpgsql AS $$
DECLARE
    admins TEXT := koblib_role('admins');
    desks TEXT := koblib_role('desks');
    f REGPROCEDURE;
BEGIN
    IF (SELECT count(*) FROM pg_roles WHERE rolname IN (admins, desks)) < 2 THEN
        RETURN false;
    END IF;
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO %I',
                   current_schema(), admins);
    EXECUTE format('REVOKE INSERT, UPDATE, DELETE ON koblib_store FROM %I', admins);
    -- The mark and the change counter say nothing of anyone's rights.
    EXECUTE format('GRANT SELECT ON koblib_store, change_counter TO %I', desks);
    EXECUTE format('GRANT EXECUTE ON FUNCTION koblib_lock() TO %I', admins);
    FOR f IN SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = current_schema() AND p.proname LIKE 'koblib\_desk\_%' LOOP
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I, %I', f, desks, admins);
    END LOOP;
    RETURN true;
END $$;

-- server-setup: the group roles, made when missing, and their grants.
CREATE FUNCTION koblib_set_up_roles() RETURNS VOID LANGUAGE plpgsql AS $$
DECLARE
    admins TEXT := koblib_role('admins');
    desks TEXT := koblib_role('desks');
    r TEXT;
BEGIN
    FOREACH r IN ARRAY ARRAY[admins, desks] LOOP
        IF octet_length(r) > 63 THEN
            RAISE EXCEPTION 'the database''s name is too long to name its role "%"', r;
        END IF;
        IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = r) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', r);
        END IF;
    END LOOP;
    IF pg_has_role(desks, admins, 'MEMBER') THEN
        RAISE EXCEPTION 'the role "%" is a member of "%"; a desk may never be an administrator',
            desks, admins;
    END IF;
    PERFORM koblib_grant_roles();
END $$;

-- Roles that may change security whatever the store grants.
CREATE FUNCTION koblib_changes_anything(role_name TEXT) RETURNS BOOLEAN
LANGUAGE sql STABLE AS $$
    SELECT pg_has_role(role_name, koblib_role('admins'), 'MEMBER')
        OR pg_has_role(role_name, (SELECT tableowner FROM pg_tables
                                    WHERE schemaname = current_schema()
                                      AND tablename = 'grants'), 'MEMBER')
        OR (SELECT rolsuper OR rolcreaterole OR rolbypassrls FROM pg_roles
             WHERE rolname = role_name)
$$;

-- The checks every role command makes first.
CREATE FUNCTION koblib_check_role(role_name TEXT) RETURNS VOID LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = koblib_role('desks')) THEN
        RAISE EXCEPTION 'the store has no roles yet; koblib-admin server-setup makes them';
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = role_name) THEN
        RAISE EXCEPTION 'there is no server role "%"', role_name;
    END IF;
    IF role_name IN (koblib_role('admins'), koblib_role('desks')) THEN
        RAISE EXCEPTION 'the role "%" is one of the store''s own group roles', role_name;
    END IF;
END $$;

-- map-role: the role answers for the user. A role that may change anything
-- is mapped only; any other becomes a desk.
CREATE FUNCTION koblib_map_role(role_name TEXT, user_name TEXT) RETURNS VOID
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM koblib_check_role(role_name);
    IF NOT koblib_changes_anything(role_name) THEN
        EXECUTE format('GRANT %I TO %I', koblib_role('desks'), role_name);
    END IF;
    INSERT INTO koblib_role_users VALUES (role_name, user_name)
    ON CONFLICT ON CONSTRAINT koblib_role_users_pkey DO UPDATE SET user_name = excluded.user_name;
END $$;

-- unmap-role: the role answers for no one, and is no desk any more.
CREATE FUNCTION koblib_unmap_role(role_name TEXT) RETURNS VOID LANGUAGE plpgsql AS $$
BEGIN
    PERFORM koblib_check_role(role_name);
    IF pg_has_role(role_name, koblib_role('desks'), 'MEMBER') THEN
        EXECUTE format('REVOKE %I FROM %I', koblib_role('desks'), role_name);
    END IF;
    DELETE FROM koblib_role_users r WHERE r.role_name = koblib_unmap_role.role_name;
END $$;

-- admin-role: the role changes the store. A desk never becomes one.
CREATE FUNCTION koblib_make_administrator(role_name TEXT) RETURNS VOID
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM koblib_check_role(role_name);
    IF pg_has_role(role_name, koblib_role('desks'), 'MEMBER') THEN
        RAISE EXCEPTION 'the role "%" is a desk''s; an administrator connects with a role of'
            ' its own (koblib-admin unmap-role takes a desk''s away)', role_name;
    END IF;
    EXECUTE format('GRANT %I TO %I', koblib_role('admins'), role_name);
END $$;

-- Each function's names resolve in the store's schema alone, temporary
-- objects last, so no caller's search_path can shadow a table; and no one
-- runs them but the roles granted.
DO $$
DECLARE
    f REGPROCEDURE;
BEGIN
    FOR f IN SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = current_schema() AND p.proname LIKE 'koblib\_%' LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
        IF f <> 'koblib_role(text)'::regprocedure THEN
            EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
        END IF;
    END LOOP;
END $$;
)sql";

}  // namespace koblib
