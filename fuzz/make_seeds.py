#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into fuzz/corpus/<target>/ (run from anywhere).

Each seed is a small input that reaches one real case: a collection with a damaged length or a
partial record, a CONFIG.GAM as an editor or prnsetup writes it, the key sequences of real
terminals, an editing session, a walk through the list and its flows.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD_SIZE = 4266


def line(text, length=None):
    data = text.encode("latin-1")[:78]
    return bytes([len(data) if length is None else length]) + data.ljust(78, b"\0")


def record(name, company="", kind="", systems="", codes=(), description=(), name_length=None):
    data = line(name, name_length) + line(company) + line(kind) + line(systems)
    for page in (codes, description):
        lines = list(page) + [""] * (25 - len(page))
        data += b"".join(line(t) for t in lines)
    assert len(data) == RECORD_SIZE
    return data


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


ESC, ENTER = b"\x1b", b"\r"
UP, DOWN, LEFT, RIGHT = b"\0\x48", b"\0\x50", b"\0\x4b", b"\0\x4d"
HOME, END, DEL, PGUP, PGDN = b"\0\x47", b"\0\x4f", b"\0\x53", b"\0\x49", b"\0\x51"
ALT_A, ALT_E, ALT_D, F1, F3 = b"\0\x1e", b"\0\x12", b"\0\x20", b"\0\x3b", b"\0\x3d"

# record_file: a first byte (repeat count in its low five bits; 0xFF: a hole of 32767 empty
# records first), then the content of Game.dat.
alpha = record("ALPHA", "ACME", "Arcade", "PC, Amiga", ["Type IDDQD.", "x" * 78], ["Fast."])
damaged = record("BROKEN" + "N" * 72, "Maker", "RPG", "C64", ["A line"], name_length=200)
write("record_file", "empty", b"\0")
write("record_file", "two_games_one_length_above_78", b"\0" + alpha + damaged)
write("record_file", "partial_record", b"\0" + alpha + alpha[:100])
write("record_file", "unsorted_repeated", b"\x0b" + record("ZETA") + record("BETA", "X", "Y", "Z"))
write("record_file", "more_than_32767", b"\xff" + record("OMEGA"))

# config: CONFIG.GAM as it stands.
for name, data in {
    "lpt1": b"LPT1\r\n",
    "empty": b"",
    "cr_first": b"\r\nLPT2\r\n",
    "ctrl_z": b"printout.txt\x1aignored",
    "lf_only": b"lpt1\nsecond\nthird\n",
    "long_line": b"p" * 100 + b"\r\n",
    "collection": b"./GAME.DAT\r\n",
    "scratch": b"deter.pee\r\n",
    "escapes": b"\x1b]0;title\x07\x1b[31mred\r\n",
    "terminal": b"/dev/tty\r\n",
    "nul": b"port\0name\r\n",
    "cp437": b"dr\x81cker.txt\r\n",
    "utf8": "drücker.txt\r\n".encode(),
}.items():
    write("config", name, data)

# key_decoder: 0 (8-bit) or 1 (UTF-8), then terminal bytes; 0xFF 0x00 splits, 0xFF n pauses.
for name, data in {
    "xterm_arrows_modifiers": b"\0\x1b[A\x1b[1;5B\x1bOC\x1b[1;3D\x1b[H\x1b[F",
    "linux_console_fkeys": b"\0\x1b[[A\x1b[[E\x1b[1~\x1b[4~\x1b[3~\x1b[5~\x1b[6~",
    "rxvt": b"\0\x1b[7~\x1b[8~\x1b[a\x1bOd\x1b[5$\x1b[3^\x1b\x1b[A",
    "alt_and_meta": b"\0\x1ba\x1bA\x1bh\xe1\xe8",
    "utf8_text": b"\1" + "Ärger ß €".encode() + b"\xc3",
    "lone_esc_then_pause": b"\0\x1b\xff\x0a\x1b\xff\xc8a",
    "split_sequence": b"\0\x1b[\xff\x001;5\xff\x00A",
    "mouse_paste_focus": b"\1\x1b[M !!\x1b[<0;10;5M\x1b[200~text\x1b[201~\x1b[I\x1b[O",
    "osc_reply": b"\0\x1b]11;rgb:0000/0000/0000\x1b\\\x1bP1$r0m\x1b\\x",
    "ctrl_keys": b"\0\x03\x7f\x08\0\t\r",
}.items():
    write("key_decoder", name, data)

# page_editor: a flag byte (bit 0 draw the page first, bit 1 the page follows), then keys.
page = b"".join(line(t) for t in ["First line", "x" * 78, "", "short"] + [""] * 21)
damaged_page = bytearray(page)
damaged_page[79 * 4] = 200  # line 5: a length above 78
write("page_editor", "type_and_move", b"\0" + b"Hello" + LEFT * 2 + b"X" + HOME + DEL + END + b"!" + ENTER
      + b"y" * 80 + UP + RIGHT * 3 + b"\x08" * 3 + ESC)
write("page_editor", "existing_page", b"\3" + page + DOWN * 24 + b"end" + UP * 24 + END + b"Z" + ESC + DOWN + ESC)
write("page_editor", "damaged_length", b"\3" + bytes(damaged_page) + DOWN * 4 + b"q" + END + DEL + RIGHT * 2 + ESC)
write("page_editor", "control_characters", b"\0" + b"Hello" + b"\x03\x0a\x07" + ESC)
write("page_editor", "full_line_25", b"\1" + ENTER * 24 + b"w" * 90 + LEFT * 20 + b"\0\x1b")

# list_keys: a collection (0 to 5: 0, 1, 3, 21, 22 or 45 games), a mode byte (bit 0: the
# picker, with a name of the given length), then keys.
write("list_keys", "browse", b"\5\0" + DOWN * 3 + PGDN * 2 + PGUP + b"g" + ENTER + b"c" + DOWN + ESC
      + ESC + b"?" + b" " + F1 + DOWN + b"z" + UP + ESC)
write("list_keys", "add", b"\2\0" + ALT_A + b" " + b"new game" + ENTER + b"Maker" + ENTER + b"Puzzle" + ENTER
      + b"PC" + ENTER + b" " + b"codes" + ESC + b" " + b"notes" + ESC + b"y" + ESC)
write("list_keys", "edit_rename", b"\3\0" + DOWN * 2 + ALT_E + b"y" + b"renamed" + ENTER + ENTER + ENTER + ENTER
      + b" " + b"more" + ESC + b" " + ESC + b"y" + ESC)
write("list_keys", "delete_last", b"\2\0" + PGDN + ALT_D + b"y" + ENTER + ALT_D + DOWN + ESC)
write("list_keys", "picker", b"\5\1" + b"\7ALPHA I" + DOWN + b"q" + PGDN + ENTER)
write("list_keys", "search", b"\5\0" + F3 + b"the last" + ENTER + F3 + b"/" + b"alpha" + b"\x08" + UP + b"\x8e"
      + ENTER + b"x" + b"/" + b"nowhere" + ESC + b"/" + ENTER + ESC)

# name_index: a shape byte (repeats in the low four bits, bit 4: a partial record at the end),
# names each ended by a line feed (a first byte 1: a damaged length), then 0 and pairs of bytes,
# each a change (0 insert, 1 remove, 2 edit keeping the name, 3 edit renaming) and its place.
write("name_index", "empty", b"\0")
write("name_index", "in_order", b"\0" + b"1942\nALPHA\nALPHA II\nBETA\nZORK\n" + b"\0" + bytes([0, 2, 1, 0, 2, 3, 3, 1]))
write("name_index", "out_of_order_repeated", b"\x03" + b"ZETA\nBETA\n\nALPHA\nalpha\n\x82TUDE\nBETA \n" + b"\0"
      + bytes([0, 4, 1, 9, 2, 11, 3, 5, 2, 0]))
write("name_index", "damaged_length", b"\x01" + b"A\n\x01QUAKE\nB\n" + b"\0" + bytes([2, 1, 3, 0, 1, 1]))
write("name_index", "partial_record", b"\x12" + b"ALPHA\nZORK\n")
write("name_index", "more_than_a_screen", b"\x0f" + b"GAME A\nGAME B\nGAME C\n" + b"\0" + bytes([0, 7, 1, 40, 2, 30, 3, 2]))

# cht: a length byte and the game's name, a length byte and its systems, then the cheat file.
def cht(name, systems, text):
    name, systems = name.encode(), systems.encode()
    return bytes([len(name)]) + name + bytes([len(systems)]) + systems + text.encode()


plain = [("Infinite Health", "7E09C2:63+7E09C3:03"), ("Max Missiles", "7E09C6:E7"),
         ("Walk through walls", "7E0A1C:1F+7E0A1E:04+7E0A20:00")]
write("cht", "plain", cht("Super Metroid (USA)", "snes", "cheats = 3\n" + "".join(
    f'\ncheat{i}_desc = "{desc}"\ncheat{i}_code = "{code}"\ncheat{i}_enable = false\n'
    for i, (desc, code) in enumerate(plain))))
write("cht", "newer_front_end_keys", cht("Sonic & Knuckles", "Sega - Mega Drive", """\ufeffcheats = 2\r
\r
cheat0_address = "0"\r
cheat0_address_bit_position = "0"\r
cheat0_big_endian = "false"\r
cheat0_cheat_type = "1"\r
cheat0_code = "FFFE20:0099"\r
cheat0_desc = "Infinite rings &amp; lives"\r
cheat0_enable = "false"\r
cheat0_handler = "0"\r
cheat0_memory_search_size = "3"\r
cheat0_rumble_port = "0"\r
cheat0_rumble_primary_duration = "0"\r
cheat1_code = "AJBA-AA2L"\r
cheat1_desc = "Start on level &#8220;Sky Sanctuary&#8221; &#x2014; &lt;USA&gt;"\r
"""))
write("cht", "multi_line_values", cht("Chrono Trigger", "SNES", """# Edited by hand
cheats = 4
cheat0_desc = "Max gold,
    and every item
    in the shop"
cheat0_code = "7E2C53:3F +
    7E2C54:42 +
    7E2C55:0F"
cheat1_desc = "Heading only"
cheat3_code = "D1E2-F3A4"   # a code without a description
CHEAT2_DESC = "Caf\u00e9 \u00c9p\u00e9e \u03a9 \u2603 tab\there"
cheat2_code = 8000DEAD
"""))
write("cht", "overflow", cht("a very long game name " * 5, "x" * 90, "cheats = 40\n" + "".join(
    f'cheat{i}_desc = "Cheat number {i} with a description long enough to wrap onto a second line of the page"\n'
    f'cheat{i}_code = "{i:06X}:01+{i:06X}:02"\n' for i in range(40))))
write("cht", "long_names_replaced", cht("\u03a9" + "x" * 90, "y" * 78 + "\u2603", 'cheat0_code = "FFFF:01"\n'))
write("cht", "refused", cht("Bad", "", '<?xml version="1.0"?>\n<cheats>\n  <cheat name="x"/>\n</cheats>\n'))
write("cht", "kept_in_part", cht("Super Mario Land 2", "Game Boy", 'cheats = 1 # by hand\r\rcheat0_desc = "Max "L""\r'
      'cheat0_code = "280-E5E-80A"\rcheat0_code = "again"\rEach Defeated Enemy Worth 2"\r'
      'cheat1_desc = "never closed\ncheat1_code = "023-218-E6E"\nEOF\n'))
write("cht", "address_cheats", cht("Castlevania", "Nintendo DS", "".join(
    f'cheat{i}_address = "{address}"\ncheat{i}_value = "{value}"\ncheat{i}_memory_search_size = "{size}"\n'
    f'cheat{i}_address_bit_position = "{mask}"\ncheat{i}_big_endian = "{big}"\ncheat{i}_cheat_type = "{kind}"\n'
    f'cheat{i}_code = ""\ncheat{i}_desc = "Cheat {i}"\ncheat{i}_repeat_count = "{repeat}"\n'
    for i, (address, value, size, mask, big, kind, repeat) in enumerate(
        [(1049694, 6, 2, 15, "false", 1, 1), (8350, 6, 3, 0, "false", 1, 1), (7862624, 1, 4, 0, "true", 4, 1),
         (49216, 23, 5, 255, "true", 0, 4), (1, 2, 9, 0, "false", 9, 1)]))))
write("cht", "named_entities", cht("Pok&eacute;mon", "Game Boy", 'cheat0_desc = "Pok&eacute;mon &copy; &nbsp; &Atilde;'
      ' &thetasym; &foo; &EACUTE; &#233; &#xE9;"\ncheat0_code = "A &amp;amp; B"\n'))
write("cht", "split", cht("Big", "PC", "".join(
    f'cheat{i}_desc = "Cheat {i}"\ncheat{i}_code = "{"F" * (i * 7 % 300)}+ {i:04X}"\n' for i in range(90))))
# A "+" and a blank at the end of a line, and a short line after it that the line of the "+"
# could hold without the blank: export-cht once dropped that blank.
write("cht", "plus_before_a_blank", cht("Chrono Cross", "PlayStation",
      'cheat0_desc = "What the first run unlocked is still kept when it\'s replayed in New Game+ mode"\n'
      'cheat0_code = "' + "7E0DBE09" * 12 + '"\n'))
# The forms a cheat takes on the page: a code alone, a description alone that holds ": ", a code
# that reads as an address text, keys beside a code, and a code that holds ": " beside a
# description, which no text takes apart again.
write("cht", "page_forms", cht("Forms", "SNES",
      'cheat0_code = "023-218-E6E"\ncheat1_desc = "Acceleration Mod: Extreme"\n'
      'cheat2_desc = "Odd"\ncheat2_code = "C8=3C 8-bit"\n'
      'cheat3_desc = "Credits"\ncheat3_code = "802D9DDF 0009"\ncheat3_memory_search_size = "3"\ncheat3_cheat_type = "1"\n'
      'cheat4_desc = "Tab here"\ncheat4_code = : 00DEAD\ncheat5_value = -1\n'))
write("cht", "control_bytes", cht("\x1b[31mred", "\x07", 'cheat0_desc = "&#27;]0;title&#7; \x1b[2J"\n'
      'cheat0_code = "' + "A" * 200 + '"\ncheat1_desc = "&#27;[31m ' + "w " * 1400 + '"\n'))

# import_json: a mode byte (bit 0 --merge, bit 1 a collection of three games first, bit 2 that
# collection ending in part of a record), then JSON.
def listing(mode, games):
    return bytes([mode]) + json.dumps(games, ensure_ascii=False).encode()


exported = [
    {"name": "DOOM", "company": "id", "type": "Shooter", "systems": "PC",
     "codes": ["IDDQD: god mode", "IDKFA: all keys"], "description": ["Type during play."]},
    {"name": "b\u00e9b\u00e9 \u00c7a va", "company": "Caf\u00e9 \u2665 \u00bd", "codes": ["\u2591\u2592\u2593\u2588 \u00a3\u00a5"]},
    {"name": "Aaa"},
]
write("import_json", "export", listing(0, exported))
write("import_json", "merge", listing(3, exported))
write("import_json", "merge_into_damaged", listing(7, exported))
write("import_json", "replace_damaged", listing(6, exported))
write("import_json", "merge_taken_name", listing(3, [{"name": "alpha"}, {"name": "New"}]))
write("import_json", "refused_members", listing(2, [
    {"name": "X", "codes": ["a"] * 26}, {"name": "Y", "systems": "\u20ac"}, {"name": "Z", "rating": 5},
    {"name": "W" * 79}, 7, {"name": ["not", "a", "string"]}, {"name": "V", "codes": [1, None]}]))
write("import_json", "not_json", b"\2[{\"name\": \"A\x1b[2J\"}, ")
write("import_json", "empty_list", b"\0[]")
write("import_json", "number_too_large", b"\3" + b'[{"name": "A", "codes": [33333333333333333e777]}]')
write("import_json", "twice", listing(0, [{"name": "same"}, {"name": "SAME"}]))

# copy_mark: marks of an unfinished copy, each as the program writes it, and near misses.
HASH = "0123456789abcdeffedcba9876543210"
write("copy_mark", "whole", f"cheatfolio copy 2\nwhole 8532\nhash {HASH}\nfor 12\nfrom 14:/c/a/Deter.pee\n".encode())
write("copy_mark", "record", f"cheatfolio copy 2\nrecord 1\nhash {HASH}\nfor 12\nfrom 14:/c/a/Deter.pee\n".encode())
write("copy_mark", "attribute_form", f"cheatfolio copy 2\nwhole 0\nhash {HASH}\nfrom 10:/Deter.pee\n".encode())
write("copy_mark", "version_1", b"cheatfolio copy 1\nwhole 4266\nfrom 10:/Deter.pee\ninto 12:/etc/passwd\n")
write("copy_mark", "trailing", f"cheatfolio copy 2\nwhole 8532\nhash {HASH}\nfor 12\nfrom 10:/Deter.pee\nx".encode())
write("copy_mark", "escape", f"cheatfolio copy 2\nwhole 1\nhash {HASH}\nfor 1\nfrom 15:/\x1b[2JDeter.pee\n".encode())
