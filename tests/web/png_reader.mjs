// Reads the PNG pictures the page and the capture write, as the test compares them: the
// header, the palette, the pixel shape (pHYs) and the rows' palette indices, unfiltered.
import zlib from 'node:zlib';

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function readPng(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error('not a PNG');
  const result = { palette: [], aspect: null };
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      Object.assign(result, { width: body.readUInt32BE(0), height: body.readUInt32BE(4),
                              bitDepth: body[8], colourType: body[9], interlace: body[12] });
    } else if (type === 'PLTE') {
      result.palette = [...body];
    } else if (type === 'pHYs') {
      result.aspect = { x: body.readUInt32BE(0), y: body.readUInt32BE(4), unit: body[8] };
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  if (result.bitDepth !== 8 || result.interlace !== 0) throw new Error('not 8 bits a pixel, progressive');
  const raw = zlib.inflateSync(Buffer.concat(data));
  const w = result.width, pixels = new Uint8Array(w * result.height);
  for (let y = 0; y < result.height; ++y) {
    const filter = raw[y * (w + 1)], row = raw.subarray(y * (w + 1) + 1, (y + 1) * (w + 1));
    for (let x = 0; x < w; ++x) {
      const left = x > 0 ? pixels[y * w + x - 1] : 0, up = y > 0 ? pixels[(y - 1) * w + x] : 0;
      const corner = x > 0 && y > 0 ? pixels[(y - 1) * w + x - 1] : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, corner)][filter];
      pixels[y * w + x] = (row[x] + predicted) & 0xFF;
    }
  }
  result.pixels = [...pixels];
  return result;
}
