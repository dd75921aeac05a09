-- The small game in LOVE, the peer of bench/smallgame/project: a snake of a
-- head and 24 segments over a 1280 x 960 field with 15 pieces of food, seen
-- through a 640 x 480 view that follows the head, and a HUD over it (a dark
-- strip, the score line, a bar of the time left). The arrow keys turn the
-- head; the keyboard script (the runner's --keys form) presses them.
--   love bench/smallgame/love FRAMES PROJECT_DIR KEYS_FILE [paced]
-- Quits after FRAMES frames and prints "frames F eaten E". With "paced" the
-- frames are paced at 60 a second as the runner paces its room (LOVE's own
-- loop runs as fast as it goes, sleeping a millisecond a frame).
local FIELD_W, FIELD_H, VIEW_W, VIEW_H = 1280, 960, 640, 480
local frames, frame = 1400, 0
local headImage, bodyImage, foodImage, font
local head = {x = 640, y = 480, dx = 4, dy = 0, angle = 0}
local hx, hy, pos = {}, {}, 0
local body, food = {}, {}
local eaten = 0
local script = {}

-- A file outside the game's folder, as LOVE's file data.
local function load(path)
  local file = assert(io.open(path, "rb"))
  local data = file:read("*a")
  file:close()
  return love.filesystem.newFileData(data, path:match("[^/]*$"))
end

local function image(folder, name)
  local picture = love.graphics.newImage(love.image.newImageData(load(folder .. "/images/" .. name)))
  picture:setFilter("nearest", "nearest")
  return picture
end

local function place(n)
  return 32 + (n * 397) % 1216, 32 + (n * 211) % 896
end

function love.load(arg)
  frames = tonumber(arg[1]) or frames
  local folder = arg[2] or "."
  headImage = image(folder, "head.png")
  bodyImage = image(folder, "body.png")
  foodImage = image(folder, "food.png")
  font = love.graphics.newFont(love.font.newRasterizer(load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), 16))
  for line in io.lines(arg[3]) do
    local when, what, key = line:match("^(%d+) (%a+) (%a+)")
    if when ~= nil and what == "press" then script[tonumber(when)] = key end
  end
  for i = 0, 255 do hx[i], hy[i] = head.x, head.y end
  for i = 1, 24 do body[i] = {x = head.x, y = head.y, delay = i * 5} end
  for i = 0, 14 do
    local x, y = place(i + 100)
    food[#food + 1] = {x = x, y = y}
  end
  love.graphics.setBackgroundColor(32 / 255, 96 / 255, 48 / 255)
end

-- An error ends the run (LOVE's own handler would wait for a key).
function love.errorhandler(message)
  io.stderr:write(tostring(message) .. "\n" .. debug.traceback() .. "\n")
  os.exit(1)
end

function love.keypressed(key)
  if key == "left" and head.dx == 0 then head.dx, head.dy = -4, 0 end
  if key == "right" and head.dx == 0 then head.dx, head.dy = 4, 0 end
  if key == "up" and head.dy == 0 then head.dx, head.dy = 0, -4 end
  if key == "down" and head.dy == 0 then head.dx, head.dy = 0, 4 end
end

local function touches(a, ar, b, br)
  return math.abs(a.x - b.x) <= ar + br - 1 and math.abs(a.y - b.y) <= ar + br - 1
end

function love.update()
  frame = frame + 1
  if script[frame] then love.keypressed(script[frame]) end
  head.x = head.x + head.dx
  head.y = head.y + head.dy
  if head.x < 0 then head.x = head.x + FIELD_W end
  if head.x >= FIELD_W then head.x = head.x - FIELD_W end
  if head.y < 0 then head.y = head.y + FIELD_H end
  if head.y >= FIELD_H then head.y = head.y - FIELD_H end
  head.angle = math.atan2(head.dy, head.dx)
  pos = (pos + 1) % 256
  hx[pos], hy[pos] = head.x, head.y
  for _, segment in ipairs(body) do
    local k = (pos - segment.delay + 256) % 256
    segment.x, segment.y = hx[k], hy[k]
  end
  for _, piece in ipairs(food) do
    if touches(head, 12, piece, 8) then
      eaten = eaten + 1
      piece.x, piece.y = place(eaten + 200)
    end
  end
end

function love.draw()
  -- The view follows the head, kept inside the field.
  local vx = math.max(0, math.min(FIELD_W - VIEW_W, head.x - VIEW_W / 2))
  local vy = math.max(0, math.min(FIELD_H - VIEW_H, head.y - VIEW_H / 2))
  love.graphics.push()
  love.graphics.translate(-vx, -vy)
  love.graphics.setColor(1, 1, 1, 1)
  for _, piece in ipairs(food) do love.graphics.draw(foodImage, piece.x, piece.y, 0, 1, 1, 8, 8) end
  for _, segment in ipairs(body) do love.graphics.draw(bodyImage, segment.x, segment.y, 0, 1, 1, 10, 10) end
  love.graphics.draw(headImage, head.x, head.y, head.angle, 1, 1, 12, 12)
  love.graphics.pop()
  -- The HUD.
  love.graphics.setColor(0, 0, 0, 0.6)
  love.graphics.rectangle("fill", 0, 0, 640, 28)
  love.graphics.setColor(1, 1, 1, 1)
  love.graphics.setFont(font)
  love.graphics.print("Score: " .. eaten .. "   Length: " .. (#body + 1) .. "   Time: " .. math.floor(frame / 60), 8, 5)
  love.graphics.setColor(0, 1, 0, 1)
  love.graphics.rectangle("fill", 440, 8, 190 * (1 - frame / 1400), 12)
  if frame >= frames then
    io.write(string.format("frames %d eaten %d\n", frame, eaten))
    io.flush()
    love.event.quit()
  end
end

-- Paced, as a game loop that keeps 60 frames a second does it: LOVE's loop
-- with the rest of each frame's time slept in one piece.
local function paced()
  for _, word in ipairs(arg or {}) do
    if word == "paced" then return true end
  end
  return false
end

if paced() then
  function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    love.timer.step()
    local deadline = love.timer.getTime()
    return function()
      love.event.pump()
      for name, a, b, c, d, e, f in love.event.poll() do
        if name == "quit" then return a or 0 end
        love.handlers[name](a, b, c, d, e, f)
      end
      love.update(love.timer.step())
      love.graphics.origin()
      love.graphics.clear(love.graphics.getBackgroundColor())
      love.draw()
      love.graphics.present()
      deadline = deadline + 1 / 60
      local left = deadline - love.timer.getTime()
      if left > 0 then love.timer.sleep(left) else deadline = love.timer.getTime() end
    end
  end
end
