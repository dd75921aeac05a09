-- The coin game as LOVE plays it, for its start-up and resident memory
-- beside the runner's: the same pictures, chime and font, five coins, the
-- best score read from a save file, the score drawn in the top-left corner.
-- It quits after FRAMES frames (argument 1, default 1). The folder of the
-- game's project (images/, sounds/) is argument 2.
local frames, played = 1, 0
local player, coin, chime, font
local coins, best, points = {}, 0, 0
local px, py = 320, 240

local function load(folder, name)
  local file = assert(io.open(folder .. "/" .. name, "rb"))
  local data = file:read("*a")
  file:close()
  return love.filesystem.newFileData(data, name)
end

function love.load(arg)
  frames = tonumber(arg[1]) or 1
  local folder = arg[2] or "."
  player = love.graphics.newImage(love.image.newImageData(load(folder, "images/player.png")))
  coin = love.graphics.newImage(love.image.newImageData(load(folder, "images/coin.png")))
  -- Without a sound card the source cannot be made; the sound is still read.
  local sound = love.sound.newSoundData(load(folder, "sounds/coin.wav"))
  local ok, source = pcall(love.audio.newSource, sound, "static")
  chime = ok and source or nil
  font = love.graphics.newFont(love.font.newRasterizer(load("/usr/share/fonts/truetype/dejavu", "DejaVuSans-Bold.ttf"), 16))
  local saved = love.filesystem.read("save.ini")
  best = saved and tonumber(saved:match("best=(%d+)")) or 0
  print("Best so far: " .. best)
  love.math.setRandomSeed(1)
  for i = 1, 5 do
    coins[i] = {love.math.random(32, 608), love.math.random(48, 448)}
  end
end

function love.update()
  if love.keyboard.isDown("left") then px = px - 4 end
  if love.keyboard.isDown("right") then px = px + 4 end
  for i = #coins, 1, -1 do
    if math.abs(coins[i][1] - px) < 24 and math.abs(coins[i][2] - py) < 24 then
      table.remove(coins, i)
      points = points + 1
      if chime then chime:play() end
    end
  end
end

function love.draw()
  love.graphics.clear(32 / 255, 128 / 255, 48 / 255)
  for _, c in ipairs(coins) do love.graphics.draw(coin, c[1] - 8, c[2] - 8) end
  love.graphics.draw(player, px - 16, py - 16)
  love.graphics.setFont(font)
  love.graphics.print("Score: " .. points .. "   Best: " .. best, 8, 8)
  played = played + 1
  if played >= frames then love.event.quit() end
end

-- An error ends the run at once, told on stderr, instead of waiting on
-- LOVE's error screen.
function love.errorhandler(message)
  io.stderr:write("startup love: " .. tostring(message) .. "\n")
  os.exit(1)
end
