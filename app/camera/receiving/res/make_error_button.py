# Writes error_button.bmp: one 16x16 cell, mask left and picture right (a
# red disc with a white exclamation mark), 24 bits.
import struct

W = H = 16


def pixel(x, y, picture):
    dx, dy = x - 7.5, y - 7.5
    inside = dx * dx + dy * dy <= 7.2 * 7.2
    if not picture:
        return (0, 0, 0) if inside else (255, 255, 255)
    if not inside:
        return (0, 0, 0)
    if 7 <= x <= 8 and (3 <= y <= 9 or 11 <= y <= 12):
        return (255, 255, 255)
    return (0, 0, 200)  # blue, green, red


rows = []
for y in range(H - 1, -1, -1):
    row = b''.join(bytes(pixel(x, y, False)) for x in range(W))
    row += b''.join(bytes(pixel(x, y, True)) for x in range(W))
    rows.append(row)
data = b''.join(rows)
header = struct.pack('<IiiHHIIiiII', 40, 2 * W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
file_header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
with open(__file__.rsplit('/', 1)[0] + '/error_button.bmp', 'wb') as out:
    out.write(file_header + header + data)
