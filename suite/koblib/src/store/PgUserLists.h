/*
 * Holds the SQL that gives each user an ordered list of favourites and of recent starts per
 * application. Both tables order their rows by an ordinal, one above the highest in that user's
 * list when a row is added. The desk functions first let koblib_desk_user turn the claimed name
 * into the mapped user, and those that write then check the application code and key before
 * touching a row. They run with their owner's rights, which is how a desk gets by without any on
 * the tables. A trigger trims the starts after an insert, and a closing block locks the functions
 * down.
 */
#pragma once

// Each user's favourites and last starts on a server store, as the
// PostgreSQL text of migration 7.
//
// The tables are no one's rights, so no counting trigger watches them: a
// user's favourite moves no kept answer. A desk reaches them only through
// the koblib_desk_* functions below, which, like those of PgDeskAccess.h,
// read and write the rows of the suite user mapped to the role the server
// authenticated; claiming anyone else raises the error that names both, and
// nothing is written. The desks' group role is granted them by
// koblib_grant_roles, with no right on the tables; administrators reach the
// tables as they reach every other.

namespace koblib {

// Starting A, B, then A again gives A ordinal 1, B 2, then A 3, so the list reads A, B. That
// repeat is an update, which does not fire the insert trigger; it adds no row, so nothing needs
// trimming. An eleventh key does fire it, and the lowest ordinal goes. A favourite added twice
// keeps its first ordinal and place. The limit of ten and its ordering stand in both the trigger
// and koblib_desk_recent_starts and must agree. The closing block finds functions by name: one
// added here but not listed there stays executable by PUBLIC, PostgreSQL's default.
inline constexpr const char* kPgUserLists = R"sql(
CREATE TABLE favourites (
    application TEXT COLLATE "C" NOT NULL,
    user_name   TEXT COLLATE "C" NOT NULL,
    menu_key    TEXT COLLATE "C" NOT NULL,
    ordinal     BIGINT NOT NULL,
    PRIMARY KEY (application, user_name, menu_key)
);
CREATE TABLE recent_starts (
    application TEXT COLLATE "C" NOT NULL,
    user_name   TEXT COLLATE "C" NOT NULL,
    menu_key    TEXT COLLATE "C" NOT NULL,
    ordinal     BIGINT NOT NULL,
    PRIMARY KEY (application, user_name, menu_key)
);

-- Only the last ten starts are kept, so recording one is one statement.
CREATE FUNCTION koblib_keep_recent_starts() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM recent_starts r
     WHERE r.application = NEW.application AND r.user_name = NEW.user_name
       AND r.menu_key NOT IN (
           SELECT k.menu_key FROM recent_starts k
            WHERE k.application = NEW.application AND k.user_name = NEW.user_name
            ORDER BY k.ordinal DESC, k.menu_key LIMIT 10);
    RETURN NULL;
END $$;
CREATE TRIGGER recent_starts_kept AFTER INSERT ON recent_starts
    FOR EACH ROW EXECUTE FUNCTION koblib_keep_recent_starts();

-- What a desk may keep: an application code that fits its field, and a key
-- of 1 to 128 characters.
CREATE FUNCTION koblib_check_menu_key(asked_application TEXT, asked_key TEXT) RETURNS VOID
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF asked_application IS NULL OR char_length(asked_application) > 12
       OR asked_key IS NULL OR asked_key = '' OR char_length(asked_key) > 128 THEN
        RAISE EXCEPTION USING ERRCODE = '23514',
            MESSAGE = 'a favourite or a start is kept for an application code of 12 characters'
                      ' at most and a key of 1 to 128';
    END IF;
END $$;

-- KOBLIB_Favourites at a desk: its own user's, oldest first.
CREATE FUNCTION koblib_desk_favourites(asked_application TEXT, claimed TEXT)
RETURNS SETOF TEXT LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
DECLARE
    mapped TEXT := koblib_desk_user(claimed);
BEGIN
    RETURN QUERY SELECT menu_key FROM favourites
                  WHERE application = asked_application AND user_name = mapped
                  ORDER BY ordinal;
END $$;

-- KOBLIB_SetFavourite at a desk, adding: last, or where it already is.
CREATE FUNCTION koblib_desk_add_favourite(asked_application TEXT, claimed TEXT, asked_key TEXT)
RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    mapped TEXT := koblib_desk_user(claimed);
BEGIN
    PERFORM koblib_check_menu_key(asked_application, asked_key);
    INSERT INTO favourites (application, user_name, menu_key, ordinal)
    VALUES (asked_application, mapped, asked_key,
            (SELECT coalesce(max(ordinal), 0) + 1 FROM favourites
              WHERE application = asked_application AND user_name = mapped))
    ON CONFLICT DO NOTHING;
END $$;

-- KOBLIB_SetFavourite at a desk, removing.
CREATE FUNCTION koblib_desk_remove_favourite(asked_application TEXT, claimed TEXT,
                                             asked_key TEXT)
RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    mapped TEXT := koblib_desk_user(claimed);
BEGIN
    PERFORM koblib_check_menu_key(asked_application, asked_key);
    DELETE FROM favourites
     WHERE application = asked_application AND user_name = mapped AND menu_key = asked_key;
END $$;

-- KOBLIB_RecentStarts at a desk: its own user's, the last first.
CREATE FUNCTION koblib_desk_recent_starts(asked_application TEXT, claimed TEXT)
RETURNS SETOF TEXT LANGUAGE plpgsql STABLE SECURITY DEFINER AS $$
DECLARE
    mapped TEXT := koblib_desk_user(claimed);
BEGIN
    RETURN QUERY SELECT menu_key FROM recent_starts
                  WHERE application = asked_application AND user_name = mapped
                  ORDER BY ordinal DESC, menu_key LIMIT 10;
END $$;

-- KOBLIB_RecordStart at a desk: the start goes first.
CREATE FUNCTION koblib_desk_record_start(asked_application TEXT, claimed TEXT, asked_key TEXT)
RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    mapped TEXT := koblib_desk_user(claimed);
BEGIN
    PERFORM koblib_check_menu_key(asked_application, asked_key);
    INSERT INTO recent_starts (application, user_name, menu_key, ordinal)
    VALUES (asked_application, mapped, asked_key,
            (SELECT coalesce(max(ordinal), 0) + 1 FROM recent_starts
              WHERE application = asked_application AND user_name = mapped))
    ON CONFLICT (application, user_name, menu_key) DO UPDATE SET ordinal = excluded.ordinal;
END $$;

-- As migration 5 made the others: names resolve in the store's schema
-- alone, and no one runs them but the roles granted.
DO $$
DECLARE
    f REGPROCEDURE;
BEGIN
    FOR f IN SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = current_schema()
                AND p.proname IN ('koblib_keep_recent_starts', 'koblib_check_menu_key',
                                  'koblib_desk_favourites', 'koblib_desk_add_favourite',
                                  'koblib_desk_remove_favourite', 'koblib_desk_recent_starts',
                                  'koblib_desk_record_start') LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    END LOOP;
END $$;
)sql";

}  // namespace koblib
