/*
 * Stores each role's form inputs and conversations in SQLite and reads them back. Writes are jobs
 * handed to the writer with its own connection, while reads use the reader connection directly, so
 * a read can run ahead of a queued write. Archiving, continuing and deleting therefore note a
 * ticket that listings and conversation reads wait for first. Conversation and exchange ids are
 * counted in memory, and currentConversation holds each role's open conversation, 0 for none. If
 * the file cannot be opened, reads give empty results and writes are dropped.
 */
#include "config/ConversationStore.h"

#include "config/TextHelpers.h"

#include <sqlite3.h>

#include <glib.h>

namespace {

std::string roleId(AiRole role) {
    return std::string(roleTraits(role).id);
}

// The role of a stored id; nullopt for an id no role has (roleTraits would take it for the custom role).
std::optional<AiRole> roleOf(const std::string& id) {
    const RoleTraits& traits = roleTraits(id);
    return traits.id == id ? std::optional<AiRole>(traits.role) : std::nullopt;
}

// The order is shared: readExchange reads these columns by position from 0, and addExchange binds
// the same ones from 1, with the conversation as number 12. A new column belongs at the end, with
// both of them changed together.
constexpr const char* exchangeColumns =
    "id, time, model, user_text, answer, explanation, outcome, closed_while_streaming, output_file, answer_time, "
    "language";

ConversationExchange readExchange(const SqliteStatement& row) {
    ConversationExchange exchange;
    exchange.id = row.integer(0);
    exchange.time = row.text(1);
    exchange.model = row.text(2);
    exchange.userText = row.text(3);
    exchange.answer = row.text(4);
    exchange.explanation = row.text(5);
    // An outcome id this program does not know reads as failed, so that one row cannot keep the
    // whole conversation from loading.
    exchange.outcome = exchangeOutcomeFromId(row.text(6)).value_or(ExchangeOutcome::Failed);
    exchange.closedWhileStreaming = row.integer(7) != 0;
    exchange.outputFile = row.text(8);
    exchange.answerTime = row.text(9);
    exchange.language = static_cast<int>(row.integer(10));
    return exchange;
}

std::vector<ConversationExchange> readExchanges(sqlite3* connection, std::int64_t conversationId) {
    SqliteStatement rows(connection, std::string("SELECT ") + exchangeColumns +
                                         " FROM exchanges WHERE conversation = ? ORDER BY id");
    rows.bindInteger(1, conversationId);
    std::vector<ConversationExchange> exchanges;
    while (rows.step()) {
        exchanges.push_back(readExchange(rows));
    }
    // Both lists come in exchange order: one pass puts each name with its exchange.
    SqliteStatement attached(connection, "SELECT a.exchange, a.kind, a.name FROM exchange_attachments a "
                                         "JOIN exchanges e ON e.id = a.exchange WHERE e.conversation = ? "
                                         "ORDER BY a.exchange, a.position");
    attached.bindInteger(1, conversationId);
    auto exchange = exchanges.begin();
    while (attached.step()) {
        const std::int64_t id = attached.integer(0);
        // Moves on to the exchange the name belongs to and never back, which works only because
        // both queries sort by exchange id. With exchanges 4, 7 and 9, a name of 7 passes 4 and
        // stops at 7; a second name of 7 stays there.
        while (exchange != exchanges.end() && exchange->id < id) {
            ++exchange;
        }
        if (exchange == exchanges.end()) {
            break;
        }
        if (exchange->id == id) {
            exchange->attachments.push_back({attachmentKindFromId(attached.text(1)), attached.text(2)});
        }
    }
    return exchanges;
}

// found tells whether the role's row exists. Without one the simple fields keep their defaults,
// but files and options are still read from their own tables.
RoleInputs readInputs(sqlite3* connection, const std::string& role, bool& found) {
    RoleInputs inputs;
    SqliteStatement row(connection, "SELECT user_text, message, translation_language, chat_context, "
                                    "explanation_shown, model, voice, last_picture, last_audio, "
                                    "speaker_instruction FROM role_inputs WHERE role = ?");
    row.bindText(1, role);
    found = row.step();
    if (found) {
        inputs.userText = row.text(0);
        inputs.message = row.text(1);
        inputs.translationLanguage = row.text(2);
        inputs.chatContext = row.integer(3) != 0;
        inputs.explanationShown = row.integer(4) != 0;
        inputs.model = row.text(5);
        inputs.voice = row.text(6);
        inputs.lastPicturePath = row.text(7);
        inputs.lastAudioPath = row.text(8);
        inputs.speakerInstruction = row.text(9);
    }
    SqliteStatement files(connection, "SELECT path, display_name FROM attached_files WHERE role = ? ORDER BY position");
    files.bindText(1, role);
    while (files.step()) {
        inputs.attachedFiles.push_back({files.text(0), files.text(1)});
    }
    SqliteStatement options(connection, "SELECT name, value FROM image_options WHERE role = ?");
    options.bindText(1, role);
    while (options.step()) {
        inputs.imageOptions[options.text(0)] = options.text(1);
    }
    return inputs;
}

// The first line that holds something, trimmed, at most 200 bytes (cut between characters).
std::string firstLineOf(const std::string& text) {
    for (const std::string& line : splitText(text, '\n')) {
        std::string trimmed = trimText(line);
        if (trimmed.empty()) {
            continue;
        }
        if (trimmed.size() > 200) {
            std::size_t cut = 200;
            // UTF-8 continuation bytes have the form 10xxxxxx. A three-byte character at bytes 199
            // to 201 has one at 200, so cut steps back to 199 and the character is dropped whole.
            // The size check above makes sure that byte 200 exists.
            while (cut > 0 && (static_cast<unsigned char>(trimmed[cut]) & 0xc0) == 0x80) {
                --cut;
            }
            trimmed.resize(cut);
        }
        return trimmed;
    }
    return {};
}

// The index splits texts into runs of letters and digits, so a word such as "--" holds nothing to
// search for; it is left out rather than made a condition.
bool holdsLetterOrDigit(const std::string& word) {
    for (const char* at = word.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
        if (g_unichar_isalnum(g_utf8_get_char_validated(at, -1))) {
            return true;
        }
    }
    return false;
}

// The user's words as FTS5 queries, one per word: a quoted phrase matching as a prefix, so that no character the
// user types is read as query syntax.
std::vector<std::string> matchExpressions(const std::string& words) {
    // The GLib calls that walk the text below need valid UTF-8, so broken bytes are replaced
    // first.
    g_autofree gchar* valid = g_utf8_make_valid(words.c_str(), static_cast<gssize>(words.size()));
    std::vector<std::string> expressions;
    std::string word;
    const auto addWord = [&] {
        if (holdsLetterOrDigit(word)) {
            // Quotes inside a word are doubled, as FTS5 asks: the input say "hi gives "say"* and
            // """hi"*.
            std::string quoted = "\"";
            for (const char c : word) {
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            }
            expressions.push_back(quoted + "\"*");
        }
        word.clear();
    };
    for (const char* at = valid; *at != '\0'; at = g_utf8_next_char(at)) {
        if (g_unichar_isspace(g_utf8_get_char(at))) {
            addWord();
        } else {
            word.append(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
        }
    }
    addWord();
    return expressions;
}

void insertConversationIfNew(sqlite3* connection, std::int64_t id, const std::string& role,
                             const std::string& started) {
    // IGNORE leaves an existing row as it is, its start and archived flag included, so this can
    // run with every exchange.
    SqliteStatement(connection, "INSERT OR IGNORE INTO conversations (id, role, started, archived) VALUES (?, ?, ?, 0)")
        .bindInteger(1, id)
        .bindText(2, role)
        .bindText(3, started)
        .run();
}

// Reads that take several statements see one state of the file; inside an open one, nothing more is needed.
class ReadTransaction {
public:
    // A nonzero autocommit means that no transaction is open. SQLite does not nest BEGIN, so when
    // loadAll has opened one, the one in conversation does nothing and leaves the COMMIT to the
    // outer.
    explicit ReadTransaction(sqlite3* connection)
        : connection(connection), owns(sqlite3_get_autocommit(connection) != 0) {
        if (owns) {
            SqliteStatement::execute(connection, "BEGIN");
        }
    }
    ~ReadTransaction() {
        // sqlite3_exec reports failure by a return value, which is ignored here; an exception out
        // of a destructor would end the program.
        if (owns) {
            sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* connection;
    bool owns;
};

} // namespace

std::string ConversationStore::defaultFolder() {
    // Read each time, as the settings folder is: GLib keeps the first value it saw.
    const char* dataHome = g_getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as the XDG base directory rules ask, and GLib's
    // user data folder is used.
    const std::string base = dataHome != nullptr && g_path_is_absolute(dataHome) ? dataHome : g_get_user_data_dir();
    return base + "/Parlavox";
}

ConversationStore::ConversationStore(const std::string& folder, ConversationWriter::FailureHandler onWriteFailure) {
    ConversationStoreFile::Connections connections = ConversationStoreFile::open(folder);
    openingResult = std::move(connections.opening);
    for (const RoleTraits& traits : allRoleTraits()) {
        currentConversation[traits.role] = 0;
    }
    if (!openingResult.available) {
        return;
    }
    reader = std::move(connections.reader);
    try {
        // Ids are handed out here, so that the window can name an exchange before the writer has stored it.
        SqliteStatement ids(reader.get(), "SELECT (SELECT coalesce(max(id), 0) FROM conversations), "
                                          "(SELECT coalesce(max(id), 0) FROM exchanges)");
        ids.step();
        // coalesce turns the max of an empty table into 0, so the first id is 1 and 0 stays free
        // to mean none.
        nextConversationId = ids.integer(0) + 1;
        nextExchangeId = ids.integer(1) + 1;
        // Should a role have more than one unarchived conversation, the one with the highest id
        // counts as current. Rows of an unknown role are passed over.
        SqliteStatement current(reader.get(),
                                "SELECT role, max(id) FROM conversations WHERE archived = 0 GROUP BY role");
        while (current.step()) {
            if (const auto role = roleOf(current.text(0))) {
                currentConversation[*role] = current.integer(1);
            }
        }
    } catch (const SqliteError& error) {
        // A failed first read counts like a failed opening: the reader is dropped and the writer
        // never made, so later calls find a closed store.
        openingResult.available = false;
        openingResult.fault = ConversationWriter::faultOf(error.code());
        openingResult.reason = error.what();
        reader.reset();
        return;
    }
    // Made last, so a writer exists only once the ids have been read. release() gives the
    // connection up to it.
    writer = std::make_unique<ConversationWriter>(connections.writer.release(), std::move(onWriteFailure));
}

ConversationStore::~ConversationStore() {
    writer.reset();
}

std::vector<StoredRole> ConversationStore::loadAll() {
    std::vector<StoredRole> roles;
    // Held over the loop, so all roles are read from one state of the file; optional because there
    // is nothing to open without a reader.
    std::optional<ReadTransaction> transaction;
    if (reader) {
        transaction.emplace(reader.get());
    }
    for (const RoleTraits& traits : allRoleTraits()) {
        roles.push_back(loadRole(traits.role));
    }
    return roles;
}

StoredRole ConversationStore::loadRole(AiRole role) {
    StoredRole stored;
    stored.role = role;
    stored.current.role = role;
    if (reader) {
        stored.inputs = readInputs(reader.get(), std::string(roleTraits(role).id), stored.hasInputs);
        if (const std::int64_t id = currentConversation[role]; id != 0) {
            // An id whose row cannot be read, such as one whose first write was lost, leaves the
            // empty conversation with its role.
            stored.current = conversation(id).value_or(stored.current);
        }
    }
    return stored;
}

std::vector<PastConversation> ConversationStore::listConversations(AiRole role,
                                                                   const std::vector<std::string>& matches) {
    std::vector<PastConversation> list;
    if (!reader) {
        return list;
    }
    // Without the wait a conversation just archived could be missing from the list, and one just
    // deleted could still be in it.
    waitForStructuralWrites();
    // Most recently used first: exchange ids grow with time, whatever the clock's offset did.
    std::string sql = "SELECT c.id, c.started,"
                      " (SELECT time FROM exchanges WHERE conversation = c.id ORDER BY id DESC LIMIT 1),"
                      " (SELECT model FROM exchanges WHERE conversation = c.id ORDER BY id DESC LIMIT 1),"
                      " (SELECT substr(user_text, 1, 2000) FROM exchanges WHERE conversation = c.id"
                      "   ORDER BY id LIMIT 1),"
                      " (SELECT substr(answer, 1, 2000) FROM exchanges WHERE conversation = c.id ORDER BY id LIMIT 1),"
                      " (SELECT count(*) FROM exchanges WHERE conversation = c.id),"
                      " (SELECT max(id) FROM exchanges WHERE conversation = c.id) AS last"
                      " FROM conversations c WHERE c.role = ?1 AND c.archived = 1";
    // Each word may be in another exchange of the conversation.
    for (std::size_t i = 0; i < matches.size(); ++i) {
        // One condition per word, joined by AND, so every word must occur somewhere in the
        // conversation. ?1 is the role, so words 0 and 1 become ?2 and ?3; the loop below binds
        // with the same offset.
        sql += " AND c.id IN (SELECT e.conversation FROM exchange_words JOIN exchanges e"
               " ON e.id = exchange_words.rowid WHERE exchange_words MATCH ?" +
               std::to_string(i + 2) + ")";
    }
    // A conversation without exchanges has NULL as last, which SQLite sorts lowest, so it comes at
    // the end.
    sql += " ORDER BY last DESC, c.id DESC";
    SqliteStatement rows(reader.get(), sql);
    rows.bindText(1, roleId(role));
    for (std::size_t i = 0; i < matches.size(); ++i) {
        rows.bindText(static_cast<int>(i + 2), matches[i]);
    }
    while (rows.step()) {
        PastConversation past;
        past.id = rows.integer(0);
        past.role = role;
        past.started = rows.text(1);
        past.lastTime = rows.text(2);
        past.model = rows.text(3);
        // The query passes on at most 2000 characters of each text, so long answers are not copied
        // whole for one line.
        past.firstLine = firstLineOf(rows.text(4));
        if (past.firstLine.empty()) {
            past.firstLine = firstLineOf(rows.text(5));
        }
        past.exchangeCount = static_cast<int>(rows.integer(6));
        list.push_back(std::move(past));
    }
    return list;
}

std::vector<PastConversation> ConversationStore::pastConversations(AiRole role) {
    return listConversations(role, {});
}

std::vector<PastConversation> ConversationStore::search(AiRole role, const std::string& words) {
    // Words without a letter or digit give no expressions, so a search for "--" lists the same as
    // pastConversations.
    return listConversations(role, matchExpressions(words));
}

std::optional<Conversation> ConversationStore::conversation(std::int64_t id) {
    if (!reader) {
        return std::nullopt;
    }
    // The wait comes before the transaction: a snapshot begun earlier would not show the writes
    // waited for.
    waitForStructuralWrites();
    // Keeps the row, the exchanges and the attachment names from one state of the file. Declared
    // ahead of the statement, it is destroyed after it, so the COMMIT comes last.
    const ReadTransaction transaction(reader.get());
    SqliteStatement row(reader.get(), "SELECT role, started FROM conversations WHERE id = ?");
    row.bindInteger(1, id);
    if (!row.step()) {
        return std::nullopt;
    }
    const auto role = roleOf(row.text(0));
    if (!role) {
        return std::nullopt;
    }
    Conversation conversation{id, *role, row.text(1), readExchanges(reader.get(), id)};
    return conversation;
}

void ConversationStore::saveInputs(AiRole role, const RoleInputs& inputs) {
    post([role = roleId(role), inputs](sqlite3* connection) {
        SqliteStatement(connection,
                        "INSERT OR REPLACE INTO role_inputs (role, user_text, message, "
                        "translation_language, chat_context, explanation_shown, model, voice, "
                        "last_picture, last_audio, speaker_instruction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bindText(1, role)
            .bindText(2, inputs.userText)
            .bindText(3, inputs.message)
            .bindText(4, inputs.translationLanguage)
            .bindInteger(5, inputs.chatContext ? 1 : 0)
            .bindInteger(6, inputs.explanationShown ? 1 : 0)
            .bindText(7, inputs.model)
            .bindText(8, inputs.voice)
            .bindText(9, inputs.lastPicturePath)
            .bindText(10, inputs.lastAudioPath)
            .bindText(11, inputs.speakerInstruction)
            .run();
        // The list is replaced whole: without the delete, rows of a longer earlier list would stay
        // behind and the inserts would clash with the key of role and position.
        SqliteStatement(connection, "DELETE FROM attached_files WHERE role = ?").bindText(1, role).run();
        SqliteStatement file(connection,
                             "INSERT INTO attached_files (role, position, path, display_name) VALUES (?, ?, ?, ?)");
        for (std::size_t i = 0; i < inputs.attachedFiles.size(); ++i) {
            file.bindText(1, role)
                .bindInteger(2, static_cast<std::int64_t>(i))
                .bindText(3, inputs.attachedFiles[i].path)
                .bindText(4, inputs.attachedFiles[i].displayName)
                .run();
            // SQLite refuses new bindings on a statement that has run until it is reset.
            file.reset();
        }
        SqliteStatement(connection, "DELETE FROM image_options WHERE role = ?").bindText(1, role).run();
        SqliteStatement option(connection, "INSERT INTO image_options (role, name, value) VALUES (?, ?, ?)");
        for (const auto& [name, value] : inputs.imageOptions) {
            option.bindText(1, role).bindText(2, name).bindText(3, value).run();
            option.reset();
        }
    });
}

std::int64_t ConversationStore::addExchange(AiRole role, const ConversationExchange& exchange) {
    // A reference into the map, so a new id becomes the role's current one at once. The job
    // captures its value, not the reference, so a later archive does not change where the exchange
    // is stored.
    std::int64_t& conversationId = currentConversation[role];
    if (conversationId == 0) {
        conversationId = nextConversationId++;
    }
    // Known before the insert has run, so the caller can name the exchange in
    // updateStreamingExchange and finishExchange right away. Those jobs need the row, so they rely
    // on the writer keeping the order of posting.
    const std::int64_t id = nextExchangeId++;
    // The conversation is made with its first exchange, and again if that write was lost.
    post([role = roleId(role), conversationId, id, exchange](sqlite3* connection) {
        insertConversationIfNew(connection, conversationId, role, exchange.time);
        SqliteStatement(connection, std::string("INSERT INTO exchanges (") + exchangeColumns +
                                        ", conversation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bindInteger(1, id)
            .bindText(2, exchange.time)
            .bindText(3, exchange.model)
            .bindText(4, exchange.userText)
            .bindText(5, exchange.answer)
            .bindText(6, exchange.explanation)
            .bindText(7, exchangeOutcomeId(exchange.outcome))
            .bindInteger(8, exchange.closedWhileStreaming ? 1 : 0)
            .bindText(9, exchange.outputFile)
            .bindText(10, exchange.answerTime)
            .bindInteger(11, exchange.language)
            .bindInteger(12, conversationId)
            .run();
        for (std::size_t position = 0; position < exchange.attachments.size(); ++position) {
            const ExchangeAttachment& attachment = exchange.attachments[position];
            SqliteStatement(connection,
                            "INSERT INTO exchange_attachments (exchange, position, kind, name) VALUES (?, ?, ?, ?)")
                .bindInteger(1, id)
                .bindInteger(2, static_cast<std::int64_t>(position))
                .bindText(3, attachmentKindId(attachment.kind))
                .bindText(4, attachment.name)
                .run();
        }
    });
    return id;
}

// The arguments replace the stored texts, so each call passes everything received so far and not
// just the new part. The outcome stays as inserted.
void ConversationStore::updateStreamingExchange(std::int64_t exchangeId, const std::string& answer,
                                                const std::string& explanation) {
    post([exchangeId, answer, explanation](sqlite3* connection) {
        SqliteStatement(connection, "UPDATE exchanges SET answer = ?, explanation = ? WHERE id = ?")
            .bindText(1, answer)
            .bindText(2, explanation)
            .bindInteger(3, exchangeId)
            .run();
    });
}

// Time, model, user text and attachments stay as addExchange stored them; other values for them in
// finished are ignored.
void ConversationStore::finishExchange(std::int64_t exchangeId, const ConversationExchange& finished) {
    post([exchangeId, finished](sqlite3* connection) {
        SqliteStatement(connection, "UPDATE exchanges SET answer = ?, explanation = ?, outcome = ?, "
                                    "closed_while_streaming = ?, output_file = ?, answer_time = ?, language = ? "
                                    "WHERE id = ?")
            .bindText(1, finished.answer)
            .bindText(2, finished.explanation)
            .bindText(3, exchangeOutcomeId(finished.outcome))
            .bindInteger(4, finished.closedWhileStreaming ? 1 : 0)
            .bindText(5, finished.outputFile)
            .bindText(6, finished.answerTime)
            .bindInteger(7, finished.language)
            .bindInteger(8, exchangeId)
            .run();
    });
}

void ConversationStore::archiveCurrent(AiRole role) {
    std::int64_t& conversationId = currentConversation[role];
    if (conversationId == 0) {
        return;
    }
    // The id is copied into the job because the map entry is set to 0 below, perhaps before the
    // job runs.
    postStructural([id = conversationId](sqlite3* connection) {
        SqliteStatement(connection, "UPDATE conversations SET archived = 1 WHERE id = ?").bindInteger(1, id).run();
    });
    conversationId = 0;
}

std::optional<Conversation> ConversationStore::continueConversation(AiRole role, std::int64_t id) {
    std::optional<Conversation> found = conversation(id);
    if (!found || found->role != role) {
        return std::nullopt;
    }
    // Continuing the current conversation changes nothing. Otherwise the old one is archived
    // first, so that the role keeps one unarchived conversation, the one the constructor finds at
    // the next start.
    if (currentConversation[role] != id) {
        archiveCurrent(role);
        postStructural([id](sqlite3* connection) {
            SqliteStatement(connection, "UPDATE conversations SET archived = 0 WHERE id = ?").bindInteger(1, id).run();
        });
        currentConversation[role] = id;
    }
    return found;
}

void ConversationStore::deleteConversation(std::int64_t id) {
    // Cleared at once and not in the job, so that the next exchange starts a new conversation
    // rather than adding to the deleted id.
    for (auto& [role, current] : currentConversation) {
        if (current == id) {
            current = 0;
        }
    }
    postStructural([id](sqlite3* connection) {
        // The triggers on exchanges take the index words and attachment names along. The schema
        // has none that removes exchanges with their conversation, so they are deleted here by
        // hand.
        SqliteStatement(connection, "DELETE FROM exchanges WHERE conversation = ?").bindInteger(1, id).run();
        SqliteStatement(connection, "DELETE FROM conversations WHERE id = ?").bindInteger(1, id).run();
    });
}

void ConversationStore::deleteAll() {
    // The id counters are not set back, so an exchange still known by its old id cannot be taken
    // for a new one.
    for (auto& [role, current] : currentConversation) {
        current = 0;
    }
    postStructural([](sqlite3* connection) {
        // The index is rebuilt from the emptied table, so that none of its words stay behind.
        SqliteStatement::execute(connection, "DELETE FROM exchanges; DELETE FROM conversations;"
                                             "DELETE FROM role_inputs; DELETE FROM attached_files;"
                                             "DELETE FROM image_options;"
                                             "INSERT INTO exchange_words (exchange_words) VALUES ('rebuild')");
    });
    if (writer) {
        // SQLite runs VACUUM only outside a transaction, hence the separate job. It rebuilds the
        // file without the freed pages, and the checkpoint then cuts the write-ahead log to zero
        // length. Keeping the ticket makes later listings wait for this too.
        lastStructuralTicket = writer->postWithoutTransaction([](sqlite3* connection) {
            SqliteStatement::execute(connection, "VACUUM; PRAGMA wal_checkpoint(TRUNCATE)");
        });
    }
}

void ConversationStore::waitForWrites() {
    if (writer) {
        writer->waitForAll();
    }
}

std::uint64_t ConversationStore::pendingWrites() const {
    return writer ? writer->pending() : 0;
}

void ConversationStore::post(ConversationWriter::Job job) {
    // Without a writer the job is dropped silently, while addExchange still hands out ids, so
    // callers need no special case.
    if (writer) {
        writer->post(std::move(job));
    }
}

void ConversationStore::postStructural(ConversationWriter::Job job) {
    if (writer) {
        // Only the newest ticket is kept; waiting for it covers the earlier ones as long as the
        // writer runs its jobs in order.
        lastStructuralTicket = writer->post(std::move(job));
    }
}

void ConversationStore::waitForStructuralWrites() {
    // Jobs sent through post leave no ticket, so a read may miss the newest streamed text.
    if (writer) {
        writer->waitFor(lastStructuralTicket);
    }
}
