"""Fills a customer's latest conversation to a given number of text messages with direct SQL,
alternating customer and staff (a loop of `staff reply` takes minutes for 10,000).
Usage: fill_chat.py DATA_DIR PHONE COUNT. The conversation must exist; every message is seen."""
import os
import sqlite3
import sys
import time

data_dir, phone, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
db = sqlite3.connect(os.path.join(data_dir, "core.sqlite"), timeout=30)
(conversation,) = db.execute(
    "SELECT c.id FROM conversations c JOIN customers u ON u.id = c.customer_id"
    " WHERE u.phone = ? ORDER BY c.last_message_id DESC LIMIT 1", (phone,)).fetchone()
(have,) = db.execute("SELECT count(*) FROM messages WHERE conversation_id = ?",
                     (conversation,)).fetchone()
start = int(time.time() * 1000) - count * 60_000
with db:
    db.executemany(
        "INSERT INTO messages(public_id, conversation_id, author_type, author_name, text,"
        " client_message_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        ((f"msg-{os.urandom(8).hex()}", conversation, "staff" if i % 2 else "customer",
          "客服" if i % 2 else "林工", f"第 {i} 条消息：样板、板幅和交期的往来。",
          None if i % 2 else f"fill-{i}", start + i * 60_000) for i in range(have, count)))
    db.execute("UPDATE conversations SET last_message_id = (SELECT max(id) FROM messages"
               " WHERE conversation_id = ?1), customer_seen_id = (SELECT max(id) FROM messages"
               " WHERE conversation_id = ?1), staff_seen_id = (SELECT max(id) FROM messages"
               " WHERE conversation_id = ?1) WHERE id = ?1", (conversation,))
